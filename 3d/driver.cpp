/*
 * Keeps the driver's lists of texture links, shaders, vertex buffer records and vertex program
 * records in step with the lifetimes of those records, and supplies default operations that need
 * no graphics calls. A listed record stores its own position on construction and uses it to unlink
 * itself on destruction. Releasing the driver empties the lists and cuts the back pointers, so a
 * record that outlives it no longer reaches into it. Named texture records live in a separate map,
 * reached under its lock.
 */
#include "3d/driver.h"

#include <cstdio>

#include "3d/texture.h"
#include "misc/common.h"
#include "misc/debug.h"

namespace QX3D {

// ---------------------------------------------------------------------------
// Records

ITextureDrvInfos::ITextureDrvInfos(IDriver* driver, TTexDrvInfoPtrMap::iterator position)
    : _Driver(driver), _DriverPosition(position) {}

// An unshared record has no map entry, and the null driver keeps the destructor away from the
// unset position.
ITextureDrvInfos::ITextureDrvInfos() : _Driver(nullptr) {}

ITextureDrvInfos::~ITextureDrvInfos() {
  if (!_Driver) return;
  QXMISC::CScopedLock lock(_Driver->_SyncTexDrvInfos.mutex());
  // Erasing by the stored iterator needs no key; map iterators stay valid while other entries come
  // and go.
  _Driver->_SyncTexDrvInfos.value().erase(_DriverPosition);
}

CTexDrvShare::CTexDrvShare(IDriver* driver) : _Driver(driver) {
  _DriverPosition = _Driver->_TexDrvShares.insert(_Driver->_TexDrvShares.end(), this);
}

CTexDrvShare::~CTexDrvShare() {
  if (_Driver) _Driver->_TexDrvShares.erase(_DriverPosition);
  // If this was the last reference, the texture record is destroyed here and erases its map entry
  // through its own driver pointer, not the link's.
  _TexDrvInfos.release();
}

IShader::IShader(IDriver* driver) : _Driver(driver) {
  _DriverPosition = _Driver->_Shaders.insert(_Driver->_Shaders.end(), this);
}
IShader::~IShader() {
  // After a detach the stored position is already gone from the list, so a null driver must skip
  // the erase.
  if (_Driver) _Driver->_Shaders.erase(_DriverPosition);
}

IVBDrvInfos::IVBDrvInfos(IDriver* driver) : _Driver(driver) {
  _DriverPosition = _Driver->_VBDrvInfos.insert(_Driver->_VBDrvInfos.end(), this);
}
IVBDrvInfos::~IVBDrvInfos() {
  if (_Driver) _Driver->_VBDrvInfos.erase(_DriverPosition);
}

IVertexProgramDrvInfos::IVertexProgramDrvInfos(IDriver* driver) : _Driver(driver) {
  _DriverPosition = _Driver->_VtxPrgDrvInfos.insert(_Driver->_VtxPrgDrvInfos.end(), this);
}
IVertexProgramDrvInfos::~IVertexProgramDrvInfos() {
  if (_Driver) _Driver->_VtxPrgDrvInfos.erase(_DriverPosition);
}

// Upload format and mipmapping are part of the key because they change what is uploaded: share
// name "sky" with format value 3 and mipmaps on gives "sky@Fmt:3@MMp:On", and the same picture
// without mipmaps gets a separate record.
std::string getTextureShareName(const ITexture& tex) {
  std::string key = tex.getShareName();
  key += QXMISC::formatBounded(256, "@Fmt:%d", static_cast<int>(tex._UploadFmt));
  key += tex.mipMapOn() ? "@MMp:On" : "@MMp:Off";
  return key;
}

// ---------------------------------------------------------------------------
// IDriver base

IDriver::IDriver() : _SyncTexDrvInfos("IDriver::_SyncTexDrvInfos"), _FillMode(Filled) {}

// Frees nothing, only checks that release has emptied everything; a record still listed here would
// be left with a dangling driver pointer.
IDriver::~IDriver() {
  {
    QXMISC::CScopedLock lock(_SyncTexDrvInfos.mutex());
    TTexDrvInfoPtrMap& rTexDrvInfos = _SyncTexDrvInfos.value();
    qxAssert(rTexDrvInfos.size() == 0);
  }
  qxAssert(_TexDrvShares.size()==0);
  qxAssert(_Shaders.size()==0);
  qxAssert(_VBDrvInfos.size()==0);
  qxAssert(_VtxPrgDrvInfos.size()==0);
}

// Takes `rec` out of its driver list.  A record that an engine object still
// holds stays that object's, detached (its _Driver null), and goes when the
// object drops it; one that nobody holds goes now.
template <class TRecord>
static void detachRecord(std::list<TRecord*>& list, TRecord* rec) {
  // Removes the front whatever rec is, so callers must pass the front element, as the loops in
  // release do.
  list.pop_front();
  // Must come before the delete, or the record's destructor would erase a list position that was
  // just popped.
  rec->_Driver = nullptr;
  if (rec->getRefCount() == 0) delete rec;
}

bool IDriver::release() {
  // Records are detached, not deleted under their owners: an engine that drops
  // its textures, materials, vertex buffers or vertex programs after release
  // frees each once.  A texture link lets its record go now; a record whose
  // last reference goes erases its own map entry.
  while (!_TexDrvShares.empty()) {
    CTexDrvShare* share = _TexDrvShares.front();
    // Done before the detach, which may delete the link. A link that survives would otherwise keep
    // its texture record, whose driver pointer is not cleared here.
    share->_TexDrvInfos.release();
    detachRecord(_TexDrvShares, share);
  }
  {
    QXMISC::CScopedLock lock(_SyncTexDrvInfos.mutex());
    TTexDrvInfoPtrMap& rTexDrvInfos = _SyncTexDrvInfos.value();
    // Holds once the links were the last holders of the named records; unshared records never
    // appear in this map.
    qxAssert(rTexDrvInfos.empty());
  }
  while (!_Shaders.empty()) detachRecord(_Shaders, _Shaders.front());
  while (!_VBDrvInfos.empty()) detachRecord(_VBDrvInfos, _VBDrvInfos.front());
  while (!_VtxPrgDrvInfos.empty()) detachRecord(_VtxPrgDrvInfos, _VtxPrgDrvInfos.front());
  return true;
}

bool IDriver::textureExists(const ITexture& tex) {
  std::string key = getTextureShareName(tex);
  QXMISC::CScopedLock lock(_SyncTexDrvInfos.mutex());
  // Looks up with find, since operator[] would insert a null record for an unknown key.
  return _SyncTexDrvInfos.value().find(key) != _SyncTexDrvInfos.value().end();
}

void IDriver::setFillMode(TPolygonMode mode) { _FillMode = mode; }

TMessageBoxAnswer IDriver::showMessageBox(const char* message, const char* title, TMessageBoxKind kind,
                                          TMessageBoxIcon icon) {
  // Indexed by the kind's value, so the order must follow the enumeration; the same goes for
  // Prefixes and the icon.
  static const char* const Prompts[] = {"Press any key...",           "(O)k or (C)ancel ?",
                                        "(Y)es or (N)o ?",            "(A)bort (R)etry (I)gnore ?",
                                        "(Y)es (N)o (C)ancel ?",      "(R)etry (C)ancel ?"};
  static const char* const Prefixes[] = {"",        "WAIT:\n",   "QUESTION:\n",    "HEY!\n", "",
                                         "WARNING!\n", "ERROR!\n", "INFORMATION:\n", "STOP:\n"};
  // The unsigned cast turns a negative value into a huge one, so one comparison covers both ends
  // of the table. An unknown icon gets no prefix, an unknown kind becomes a plain OK box.
  const char* prefix = static_cast<unsigned>(icon) <= stopIcon ? Prefixes[icon] : "";
  unsigned k = static_cast<unsigned>(kind) <= retryCancelType ? kind : okType;
  std::printf("%s%s\n%s", prefix, title ? title : "", message ? message : "");
  for (;;) {
    std::printf("\n%s", Prompts[k]);
    // The prompt has no newline at its end, so without the flush it could stay buffered while
    // getchar waits.
    std::fflush(stdout);
    int c = std::getchar();
    // Must leave the loop: at end of input getchar would keep returning EOF and the prompt would
    // repeat forever.
    if (c == EOF) {
      // No more input: the safest answer the kind offers.
      switch (k) {
        case okType: return okId;
        case yesNoType: return noId;
        case abortRetryIgnoreType: return abortId;
        default: return cancelId;
      }
    }
    if (k == okType) return okId;
    // A letter counts only if the kind offers it: 'c' in a yes/no box matches its case, fails the
    // test and brings the prompt up again, as does the newline after a typed letter.
    switch (c) {
      case 'A': case 'a': if (k == abortRetryIgnoreType) return abortId; break;
      case 'C': case 'c': if (k == okCancelType || k == yesNoCancelType || k == retryCancelType) return cancelId; break;
      case 'I': case 'i': if (k == abortRetryIgnoreType) return ignoreId; break;
      case 'N': case 'n': if (k == yesNoType || k == yesNoCancelType) return noId; break;
      case 'O': case 'o': if (k == okCancelType) return okId; break;
      case 'R': case 'r': if (k == abortRetryIgnoreType || k == retryCancelType) return retryId; break;
      case 'Y': case 'y': if (k == yesNoType || k == yesNoCancelType) return yesId; break;
      default: break;
    }
  }
}

}  // namespace QX3D
