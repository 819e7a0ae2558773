// CSourceAL and CListenerAL over the real OpenAL: what reaches OpenAL (read
// back with OpenAL's own getters, in its axes and units), the assertions on
// out-of-range values, and sources without a buffer.
#include "sound/openal/source_al.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sound/openal/buffer_al.h"
#include "sound/openal/listener_al.h"
#include "sound/openal/sound_driver_al.h"
#include "sound/openal/test_support_al.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// The tests drive a source through the ISource interface and then query OpenAL directly on the
// same source name, so a setter and getter that were wrong in matching ways would still be caught.
// Each test gets its own driver and source from the fixture. Log captures count the assertions and
// warnings a call produces, and the last test applies the same axis checks to the listener.
const float Pi = 3.14159265358979f;

// The source's destructor calls back into the driver, so the source has to go first. TearDown sees
// to that, and declaring Driver before Source gives the same order at destruction.
class SourceAL : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here ends SetUp, and the test body is then not run with a null Source.
    ASSERT_TRUE(Driver.init());
    Source.reset(Driver.createSource());
    Name = static_cast<CSourceAL*>(Source.get())->sourceName();
  }
  void TearDown() override { Source.reset(); }

  // Returns the raw OpenAL components, with no conversion back to engine axes.
  std::vector<float> al3f(ALenum param) {
    ALfloat v[3] = {0, 0, 0};
    alGetSource3f(Name, param, &v[0], &v[1], &v[2]);
    return std::vector<float>(v, v + 3);
  }
  float alf(ALenum param) {
    // None of the expected values is -1, so a query that fails cannot pass for a result.
    ALfloat v = -1;
    alGetSourcef(Name, param, &v);
    return v;
  }

  CSoundDriverAL Driver;
  std::unique_ptr<ISource> Source;
  ALuint Name = 0;
};

// Engine (x right, y forward, z up) to OpenAL (x right, y up, z backward).
TEST_F(SourceAL, VectorsGoToOpenALAxesAndComeBack) {
  // Pairs a setter and its getter with the OpenAL parameter both should use, so one loop covers
  // the three vector properties.
  struct Case {
    void (ISource::*Set)(const CVector3f&);
    CVector3f (ISource::*Get)() const;
    ALenum Param;
  } cases[] = {{&ISource::setPos, &ISource::getPos, AL_POSITION},
               {&ISource::setVelocity, &ISource::getVelocity, AL_VELOCITY},
               {&ISource::setDirection, &ISource::getDirection, AL_DIRECTION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Param);
    (Source.get()->*c.Set)(CVector3f(1, 2, 3));
    // Exact comparison works because the conversion only reorders and negates. Three different
    // components make any swap visible.
    EXPECT_EQ(al3f(c.Param), std::vector<float>({1, 3, -2}));
    EXPECT_EQ((Source.get()->*c.Get)(), CVector3f(1, 2, 3));
  }
}

TEST_F(SourceAL, ScalarsConesAndDistances) {
  Source->setGain(0.5f);
  Source->setPitch(0.75f);
  Source->setMinMaxDistances(2.0f, 40.0f);
  // Half and full circle in radians, expected below as 180 and 360 degrees. The conversion rounds,
  // so the angles are compared with a tolerance while the plain values must match exactly.
  Source->setCone(Pi, 2 * Pi, 0.5f);
  EXPECT_EQ(alf(AL_GAIN), 0.5f);
  EXPECT_EQ(alf(AL_PITCH), 0.75f);
  EXPECT_EQ(alf(AL_REFERENCE_DISTANCE), 2.0f);
  EXPECT_EQ(alf(AL_MAX_DISTANCE), 40.0f);
  EXPECT_NEAR(alf(AL_CONE_INNER_ANGLE), 180.0f, 1e-3);
  EXPECT_NEAR(alf(AL_CONE_OUTER_ANGLE), 360.0f, 1e-3);
  EXPECT_EQ(alf(AL_CONE_OUTER_GAIN), 0.5f);
  float inner, outer, outerGain, mind, maxd;
  Source->getCone(inner, outer, outerGain);
  EXPECT_NEAR(inner, Pi, 1e-5);
  EXPECT_NEAR(outer, 2 * Pi, 1e-5);
  EXPECT_EQ(outerGain, 0.5f);
  Source->getMinMaxDistances(mind, maxd);
  EXPECT_EQ(mind, 2.0f);
  EXPECT_EQ(maxd, 40.0f);
  // What OpenAL keeps by itself and the interface defaults.
  Source->setAlpha(0.3);
  EXPECT_EQ(Source->getTime(), 0u);
  EXPECT_FALSE(Source->update());
  // Gain and pitch are read again to show that setAlpha changed neither.
  EXPECT_EQ(Source->getGain(), 0.5f);
  EXPECT_EQ(Source->getPitch(), 0.75f);
}

// Each out-of-range value reports its assertion and still goes to OpenAL,
// which keeps what it accepts.
TEST_F(SourceAL, OutOfRangeValuesReportTheirAssertion) {
  struct Case {
    // Has to match the asserted expression in the source character for character, including the
    // space before the closing parenthesis.
    const char* Assertion;
    std::function<void(ISource&)> Call;
    ALenum Param;
    // NAN marks values OpenAL itself rejects, such as a negative gain. In the distance and cone
    // rows it is the valid argument that is checked: 1 radian must arrive as 57.29578 degrees
    // although the outer gain is out of range.
    float Reaches;  // what OpenAL then holds; NAN: not checked
  } cases[] = {
      {"(gain >= 0.0f) && (gain <= 1.0f )", [](ISource& s) { s.setGain(1.5f); }, AL_GAIN, 1.5f},
      {"(gain >= 0.0f) && (gain <= 1.0f )", [](ISource& s) { s.setGain(-0.5f); }, AL_GAIN, NAN},
      {"(pitch > 0) && (pitch <= 1.0f )", [](ISource& s) { s.setPitch(2.0f); }, AL_PITCH, 2.0f},
      {"(pitch > 0) && (pitch <= 1.0f )", [](ISource& s) { s.setPitch(0.0f); }, AL_PITCH, NAN},
      {"(mindist >= 0.0f) && (maxdist >= 0.0f)", [](ISource& s) { s.setMinMaxDistances(-1, 5); },
       AL_MAX_DISTANCE, 5.0f},
      {"(mindist >= 0.0f) && (maxdist >= 0.0f)", [](ISource& s) { s.setMinMaxDistances(1, -5); },
       AL_REFERENCE_DISTANCE, 1.0f},
      {"(outerGain >= 0.0f) && (outerGain <= 1.0f )", [](ISource& s) { s.setCone(1, 2, 1.5f); },
       AL_CONE_INNER_ANGLE, 57.29578f},
      {"(outerGain >= 0.0f) && (outerGain <= 1.0f )", [](ISource& s) { s.setCone(1, 2, -0.1f); },
       AL_CONE_OUTER_ANGLE, 114.59156f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Assertion);
    // Created inside the loop so that each case starts with no captured lines and the displayer is
    // detached before the next one.
    CCaptureLog asserts(QXMISC::AssertLog);
    c.Call(*Source);
    // Fatal on purpose, since the next line indexes the first entry.
    ASSERT_EQ(asserts.Cap.Lines.size(), 1u);
    EXPECT_EQ(asserts.Cap.Lines[0], "\"" + std::string(c.Assertion) + "\" \n");
    if (!std::isnan(c.Reaches)) {
      EXPECT_NEAR(alf(c.Param), c.Reaches, 1e-3);
    }
  }
  // Zero is missing for pitch because its lower bound is exclusive.
  CCaptureLog asserts(QXMISC::AssertLog);
  Source->setGain(0.0f);
  Source->setGain(1.0f);
  Source->setPitch(1.0f);
  Source->setMinMaxDistances(0, 0);
  Source->setCone(0, 0, 0);
  Source->setCone(0, 0, 1);
  EXPECT_TRUE(asserts.Cap.Lines.empty()) << "the bounds themselves are valid";
}

TEST_F(SourceAL, StereoBuffersPlayRelativeToTheListener) {
  // These buffers are destroyed when the test body ends, before TearDown releases the source.
  // OpenAL will not delete a buffer that is still attached, so the test has to detach it first.
  std::unique_ptr<IBuffer> mono(Driver.createBuffer()), stereo(Driver.createBuffer());
  mono->setFormat(Mono16, 22050);
  stereo->setFormat(Stereo16, 22050);
  int16_t data[64] = {0};
  ASSERT_TRUE(mono->fillBuffer(data, sizeof(data)));
  ASSERT_TRUE(stereo->fillBuffer(data, sizeof(data)));
  ALint attached = 0;
  // Stereo goes first so that the mono attach afterwards proves the mode is switched off again,
  // not merely left at its default.
  Source->setBuffer(stereo.get());
  EXPECT_TRUE(Source->getSourceRelativeMode());
  alGetSourcei(Name, AL_BUFFER, &attached);
  EXPECT_EQ(ALuint(attached), static_cast<CBufferAL*>(stereo.get())->bufferName());
  Source->setBuffer(mono.get());
  EXPECT_FALSE(Source->getSourceRelativeMode());
  EXPECT_EQ(Source->getBuffer(), mono.get());
  // The 64 mono samples last about 3 ms at 22050 Hz; without looping the source could finish
  // before isPlaying is asked.
  Source->setLooping(true);
  Source->play();
  EXPECT_TRUE(Source->isPlaying());
  Source->setBuffer(nullptr);  // stops and detaches
  EXPECT_FALSE(Source->isPlaying());
  alGetSourcei(Name, AL_BUFFER, &attached);
  EXPECT_EQ(attached, 0);
  EXPECT_EQ(Source->getBuffer(), nullptr);
}

TEST_F(SourceAL, WithoutABufferNothingPlays) {
  // Warnings and assertions go to separate loggers, so each needs its own capture.
  CCaptureLog warnings(QXMISC::WarningLog);
  CCaptureLog asserts(QXMISC::AssertLog);
  Source->play();
  Source->pause();
  Source->stop();
  EXPECT_EQ(warnings.Cap.Lines, std::vector<std::string>({
                                    "Orv: Cannot play null buffer; streaming not implemented\n",
                                    "Orv: Cannot pause null buffer; streaming not implemented\n",
                                    "Orv: Cannot stop null buffer; streaming not implemented\n",
                                }));
  // The two lines come from qxStop.
  EXPECT_EQ(asserts.Cap.Lines, std::vector<std::string>({"STOP\n", "STOP\n"})) << "play and pause only";
  EXPECT_FALSE(Source->isPlaying());
  // A source that was never played is in the initial state, which is not the stopped one.
  EXPECT_FALSE(Source->isStopped());
}

TEST_F(SourceAL, TheListenerUsesTheSameAxes) {
  std::unique_ptr<IListener> listener(Driver.createListener());
  listener->setPos(CVector3f(1, 2, 3));
  listener->setVelocity(CVector3f(-4, 5, 6));
  listener->setOrientation(CVector3f(1, 0, 0), CVector3f(0, 1, 0));  // facing right, up is forward
  listener->setGain(0.25f);
  listener->setDopplerFactor(2.0f);
  ALfloat v[6];
  alGetListener3f(AL_POSITION, &v[0], &v[1], &v[2]);
  EXPECT_EQ(std::vector<float>(v, v + 3), std::vector<float>({1, 3, -2}));
  alGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
  EXPECT_EQ(std::vector<float>(v, v + 3), std::vector<float>({-4, 6, -5}));
  alGetListenerfv(AL_ORIENTATION, v);
  // The first three values are the front vector and the last three the up vector; engine up (0, 1,
  // 0) becomes (0, 0, -1).
  EXPECT_EQ(std::vector<float>(v, v + 6), std::vector<float>({1, 0, 0, 0, 0, -1}));
  // The Doppler factor belongs to the OpenAL context, not to the listener, hence the global
  // getter.
  EXPECT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 2.0f);
  EXPECT_EQ(listener->getPos(), CVector3f(1, 2, 3));
  EXPECT_EQ(listener->getVelocity(), CVector3f(-4, 5, 6));
  CVector3f front, up;
  listener->getOrientation(front, up);
  EXPECT_EQ(front, CVector3f(1, 0, 0));
  EXPECT_EQ(up, CVector3f(0, 1, 0));
  EXPECT_EQ(listener->getGain(), 0.25f);
}

}  // namespace
