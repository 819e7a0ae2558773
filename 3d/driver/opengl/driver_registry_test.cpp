// The driver's registries of records and the texture-sharing map.
#include "3d/driver.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/texture.h"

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

TEST(DriverLifecycle, NeverDisplayedDriverReleasesAndAnswersNullInputDevices) {
  CDriverGL drv;
  EXPECT_TRUE(drv.release());
  EXPECT_TRUE(drv.release());
  EXPECT_EQ(drv.getEventEmitter(), static_cast<QXMISC::IEventEmitter*>(&drv._EventSources));
  EXPECT_EQ(drv._EventSources.emitterCount(), 0u);
  EXPECT_EQ(drv.enableDirectMouse(true), nullptr);
  EXPECT_EQ(drv.enableDirectKeyboard(true), nullptr);
  EXPECT_EQ(drv.getInputDeviceManager(), nullptr);
  EXPECT_EQ(drv._FillMode, Filled);
  drv.setFillMode(Line);
  EXPECT_EQ(drv._FillMode, Line);
}

}  // namespace
