// The driver's registries of records and the texture-sharing map.
#include "3d/driver.h"

#include <gtest/gtest.h>

#include <memory>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/material.h"
#include "3d/texture.h"
#include "3d/vertex_buffer.h"

using namespace QX3D;
using QXMISC::CStrongPtr;

namespace {

struct CTestTexture : public ITexture {
  CTestTexture(const std::string& name, bool sharing) : Name(name), Sharing(sharing) {}
  bool supportsSharing() const override { return Sharing; }
  std::string getShareName() const override { return Name; }
  std::string Name;
  bool Sharing;
};

struct CCountedShader : public IShader {
  CCountedShader(IDriver* d, int* deaths) : IShader(d), Deaths(deaths) {}
  ~CCountedShader() override { ++*Deaths; }
  int* Deaths;
};

// What setupTextureUpload does to find or make a shared record.
ITextureDrvInfos* registerShared(IDriver& drv, const ITexture& tex) {
  QXMISC::CScopedLock lock(drv._SyncTexDrvInfos.mutex());
  auto& map = drv._SyncTexDrvInfos.value();
  std::string key = getTextureShareName(tex);
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  it = map.insert(std::make_pair(key, static_cast<ITextureDrvInfos*>(nullptr))).first;
  it->second = new ITextureDrvInfos(&drv, it);
  return it->second;
}

TEST(TextureShareKey, FormatAndMipMapState) {
  struct TCase {
    ITexture::TUploadFmt Fmt;
    ITexture::TMinFilter Min;
    const char* Key;
  };
  const TCase cases[] = {
      {ITexture::UploadAuto, ITexture::MinLinearMipLinear, "rock.tga@Fmt:0@MMp:On"},
      {ITexture::UploadDXTC5, ITexture::MinNearestMipOff, "rock.tga@Fmt:9@MMp:Off"},
      {ITexture::UploadRGB565, ITexture::MinLinearMipOff, "rock.tga@Fmt:5@MMp:Off"},
      {ITexture::UploadDsDt, ITexture::MinNearestMipNearest, "rock.tga@Fmt:13@MMp:On"},
      {ITexture::UploadAlpha, ITexture::MinNearestMipLinear, "rock.tga@Fmt:11@MMp:On"},
      {ITexture::UploadAlpha, ITexture::MinLinearMipNearest, "rock.tga@Fmt:11@MMp:On"},
  };
  for (const TCase& c : cases) {
    CTestTexture t("rock.tga", true);
    t.setUploadFormat(c.Fmt);
    t.setFilterMode(ITexture::MagLinear, c.Min);
    EXPECT_EQ(getTextureShareName(t), c.Key);
  }
}

TEST(TextureRegistry, EqualKeysShareOneRecordAndRecordsUnregisterThemselves) {
  CDriverGL drv;
  CTestTexture a("wall", true), b("wall", true), other("wall", true);
  other.setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);

  EXPECT_FALSE(drv.textureExists(a));
  CStrongPtr<ITextureDrvInfos> ra = registerShared(drv, a);
  CStrongPtr<ITextureDrvInfos> rb = registerShared(drv, b);
  CStrongPtr<ITextureDrvInfos> ro = registerShared(drv, other);
  EXPECT_EQ(ra.get(), rb.get());
  EXPECT_NE(ra.get(), ro.get());
  EXPECT_TRUE(drv.textureExists(b));
  EXPECT_EQ(drv._SyncTexDrvInfos.value().size(), 2u);

  // textureExists does not ask whether the texture shares.
  CTestTexture notSharing("wall", false);
  EXPECT_TRUE(drv.textureExists(notSharing));

  ra.release();
  EXPECT_TRUE(drv.textureExists(a));  // b still holds it
  rb.release();
  EXPECT_FALSE(drv.textureExists(a));
  ro.release();
  EXPECT_TRUE(drv._SyncTexDrvInfos.value().empty());

  // A private record never touches the map.
  drv._SyncTexDrvInfos.value()["unrelated"] = nullptr;
  { CStrongPtr<ITextureDrvInfos> priv = new ITextureDrvInfos(); }
  EXPECT_EQ(drv._SyncTexDrvInfos.value().size(), 1u);
  drv._SyncTexDrvInfos.value().clear();
}

TEST(DriverRelease, DeletesEveryRegisteredRecordAndASecondReleaseFindsNothing) {
  CDriverGL drv;
  int deaths = 0;
  CTestTexture tex("shared", true);
  CTexDrvShare* share = new CTexDrvShare(&drv);
  share->_TexDrvInfos = registerShared(drv, tex);
  new CCountedShader(&drv, &deaths);
  new CCountedShader(&drv, &deaths);
  new IVBDrvInfos(&drv);
  new IVertexProgramDrvInfos(&drv);
  new IVertexProgramDrvInfos(&drv);

  EXPECT_TRUE(drv.IDriver::release());
  EXPECT_TRUE(drv._TexDrvShares.empty());
  EXPECT_TRUE(drv._SyncTexDrvInfos.value().empty());
  EXPECT_TRUE(drv._Shaders.empty());
  EXPECT_TRUE(drv._VBDrvInfos.empty());
  EXPECT_TRUE(drv._VtxPrgDrvInfos.empty());
  EXPECT_EQ(deaths, 2);
  EXPECT_TRUE(drv.IDriver::release());
  EXPECT_EQ(deaths, 2);
}

// An engine shutting down in any order: its textures, materials, vertex
// buffers and vertex programs dropped after release, or after the driver is
// gone.  Each record is freed once (the native build checks this under the
// address sanitizer) and the lists end empty.
TEST(DriverRelease, RecordsDroppedAfterReleaseAreFreedOnceInAnyOrder) {
  enum TOrder { DropThenDelete, DeleteThenDrop, DeleteWithoutReleaseThenDrop };
  for (TOrder order : {DropThenDelete, DeleteThenDrop, DeleteWithoutReleaseThenDrop}) {
    std::unique_ptr<CDriverRig> rig(new CDriverRig());
    CDriverGL& drv = rig->Drv;
    drv._DisplayReady = true;  // as after setDisplay, so that release runs in full
    CStrongPtr<CRigTexture> shared = new CRigTexture(), own = new CRigTexture();
    shared->Name = "shared";
    std::unique_ptr<CMaterial> mat(new CMaterial());
    mat->setTexture(0, shared);
    mat->setTexture(1, own);
    ASSERT_TRUE(drv.setupMaterial(*mat));
    std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer());
    ASSERT_TRUE(drv.activateVertexBuffer(*vb));
    CStrongPtr<IVertexProgramDrvInfos> program = new IVertexProgramDrvInfos(&drv);
    ASSERT_EQ(2u, drv._TexDrvShares.size());
    ASSERT_EQ(1u, drv._Shaders.size());
    ASSERT_EQ(1u, drv._VBDrvInfos.size());

    if (order != DeleteWithoutReleaseThenDrop) {
      EXPECT_TRUE(drv.release());
      EXPECT_TRUE(drv._TexDrvShares.empty() && drv._Shaders.empty() && drv._VBDrvInfos.empty() &&
                  drv._VtxPrgDrvInfos.empty()) << order;
      EXPECT_TRUE(drv._SyncTexDrvInfos.value().empty());
      EXPECT_FALSE(drv.textureExists(*shared));
      EXPECT_EQ(0u, drv.getAllocatedTextureMemory()) << "the OpenGL textures go with the display";
      EXPECT_EQ(2u, rig->named("glDeleteTextures").size());
    }
    if (order == DropThenDelete) {
      shared = nullptr;
      mat.reset();
      vb.reset();
      own = nullptr;
      program = nullptr;
      rig.reset();
    } else {
      rig.reset();
      program = nullptr;
      vb.reset();
      own = nullptr;
      mat.reset();
      shared = nullptr;
    }
  }
}

// Engine objects kept across release and a new display are set up again: new
// records in the driver's lists, the texture uploaded into the new context.
TEST(DriverRelease, ObjectsKeptAcrossReleaseAreSetUpAgain) {
  CDriverRig rig;
  CDriverGL& drv = rig.Drv;
  drv._DisplayReady = true;
  CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial mat;
  mat.setTexture(0, tex);
  CVertexBuffer vb;
  ASSERT_TRUE(drv.setupMaterial(mat));
  ASSERT_TRUE(drv.activateVertexBuffer(vb));
  EXPECT_TRUE(drv.release());
  rig.Rec.clear();
  // As a new setDisplay leaves it.
  drv._StateCache.forceDefaults(4);
  ASSERT_TRUE(drv.setupMaterial(mat));
  ASSERT_TRUE(drv.activateVertexBuffer(vb));
  EXPECT_FALSE(rig.named("glTexImage2D").empty());
  EXPECT_EQ(1u, drv._TexDrvShares.size());
  EXPECT_EQ(1u, drv._Shaders.size());
  EXPECT_EQ(1u, drv._VBDrvInfos.size());
  EXPECT_EQ(&drv, mat._DrvRecord->_Driver);
  EXPECT_NE(0u, drv.getAllocatedTextureMemory());
}

// Every OpenGL, window and display-mode call goes through the recorded table:
// a driver that was never displayed makes none, from construction to deletion.
TEST(DriverLifecycle, NeverDisplayedDriverReleasesAndAnswersNullInputDevices) {
  CGlRecorder rec;
  rec.install();
  {
    CDriverGL drv;
    EXPECT_TRUE(drv.release());
    EXPECT_TRUE(drv.release());
    EXPECT_EQ(drv.getEventEmitter(), static_cast<QXMISC::IEventEmitter*>(&drv._EventSources));
    EXPECT_EQ(drv._EventSources.emitterCount(), 0u);
    EXPECT_EQ(drv.enableDirectMouse(true), nullptr);
    EXPECT_EQ(drv.enableDirectKeyboard(true), nullptr);
    EXPECT_EQ(drv.getInputDeviceManager(), nullptr);
    EXPECT_EQ("", rec.text());
    EXPECT_EQ(drv._FillMode, Filled);
    drv.setFillMode(Line);  // stored, and sent as the operation says
    EXPECT_EQ(drv._FillMode, Line);
    rec.clear();
  }
  EXPECT_EQ("", rec.text()) << "destruction";
}

}  // namespace
