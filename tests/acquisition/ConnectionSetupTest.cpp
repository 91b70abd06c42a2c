// Start's connection setup against fake ports: the line variants, the line and data checks with
// their Retry/Cancel questions, and the message of every failing step.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "acquisition/Connection.h"
#include "core/Tables.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/acquisition/FakeSerialPort.h"

namespace vq {
namespace {

// The fakes answer at once.
WorkerTiming instantLineCheck() {
  WorkerTiming timing;
  timing.lineCheckPause = std::chrono::milliseconds(0);
  return timing;
}

using acqtest::FakeSerialPort;
using platform::Answer;
using platform::Buttons;
using platform::ConfigureStep;
using platform::testing::ScriptedUi;

// Fourteen characters with the CR last, the reply the fake gives to a poll in most of the Metrix
// tests.
const std::string kMetrixFrame = "DC -1.234  V \r";

// Gives each test an English catalogue, a scripted Ui and one fake port. Tests prepare these
// members first and then call setUp(), which runs a new ConnectionSetup over them.
struct SetupFixture : ::testing::Test {
  SetupFixture() { catalogue.applyLanguage(Language::English); }

  std::shared_ptr<platform::SerialPort> setUp(int port, int type) {
    // The opener captures this, so it reads fake and openError at the moment of the call; a test
    // may replace either between two calls. A non-empty openError makes the opening fail with that
    // text.
    ConnectionSetup setup(
        catalogue, ui, [this](int p, std::string& error) -> std::shared_ptr<platform::SerialPort> {
          opened.push_back(p);
          if (!openError.empty()) {
            error = openError;
            return nullptr;
          }
          return fake;
        });
    setup.setTiming(instantLineCheck());
    return setup.setUp(port, type);
  }

  Catalogue catalogue;
  ScriptedUi ui;
  std::shared_ptr<FakeSerialPort> fake = std::make_shared<FakeSerialPort>();
  std::string openError;
  std::vector<int> opened;
};

TEST_F(SetupFixture, PortThatCannotBeOpenedIsReportedWithItsNumberAndCode) {
  for (Language lang : {Language::English, Language::German}) {
    catalogue.applyLanguage(lang);
    // Without clearing, the second language would find two boxes and fail the size check below.
    ui.clearRecords();
    openError = "16";
    // Ports are passed counting from zero and shown counting from one, so 2 appears as Port 3.
    EXPECT_EQ(setUp(2, meter::Metrix35), nullptr);
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, lang == Language::English
                                             ? "Port 3\nNo Creation of Port\nError number : 16"
                                             : "Port 3\nFehler beim Erzeugen vom Port Nr : 16");
    EXPECT_EQ(ui.messageBoxes()[0].buttons, Buttons::Ok);
  }
}

TEST_F(SetupFixture, PermissionErrorSaysHowToGetAccess) {
  EXPECT_NE(systemErrorDetail(Language::English, 13).find("dialout"), std::string::npos);
  // rfind() with start position 0 can match at the beginning alone, so this tests that the text
  // starts with the number and a line break.
  EXPECT_EQ(systemErrorDetail(Language::English, 13).rfind("13\n", 0), 0u);
}

// The number, and on a line of its own what it means for a serial device, in both languages;
// numbers with nothing to add stand alone.
TEST(SerialErrorText, EachDeviceErrorSaysWhatItMeansAfterItsNumberInBothLanguages) {
  // A null text stands for an error without an explanation, where the number is expected alone.
  struct Case {
    int error;
    const char* english;
    const char* german;
  };
  const char* const accessEnglish =
      "No access to the device. Add the user to the group \"dialout\" (sudo adduser $USER "
      "dialout), then log in again.";
  const char* const accessGerman =
      "Kein Zugriff auf das Gerät. Den Benutzer in die Gruppe \"dialout\" aufnehmen (sudo "
      "adduser $USER dialout) und neu anmelden.";
  // The two access errors share one text, as do the two for a device that is not connected.
  // ENOMEM, EEXIST and 0 cover the plain number.
  const Case cases[] = {
      {ENOENT, "The device does not exist.", "Das Gerät existiert nicht."},
      {EACCES, accessEnglish, accessGerman},
      {EPERM, accessEnglish, accessGerman},
      {EBUSY, "The device is busy: another program holds it open.",
       "Das Gerät ist belegt: ein anderes Programm hält es offen."},
      {ENOTTY, "This is not a serial device.", "Das ist keine serielle Schnittstelle."},
      {ENXIO, "The device is not connected.", "Das Gerät ist nicht angeschlossen."},
      {ENODEV, "The device is not connected.", "Das Gerät ist nicht angeschlossen."},
      {EIO, "Input/output error: the device is not there or was disconnected.",
       "Ein-/Ausgabefehler: das Gerät fehlt oder wurde getrennt."},
      {ENOMEM, nullptr, nullptr},
      {EEXIST, nullptr, nullptr},
      {0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string number = std::to_string(c.error);
    EXPECT_EQ(systemErrorDetail(Language::English, c.error),
              c.english ? number + "\n" + c.english : number);
    EXPECT_EQ(systemErrorDetail(Language::German, c.error),
              c.german ? number + "\n" + c.german : number);
  }
}

TEST(SerialErrorText, AFailedOpenNamesThePathThatIsNoSerialDevice) {
  // The error code decides here: NotATerminal yields the text with the path, although the system
  // error is EISDIR, number 21. The second error below carries ENOENT and gets the text for its
  // number, without the path.
  platform::SystemError error{platform::ErrorCode::NotATerminal, EISDIR, "/home/u", {}};
  EXPECT_EQ(openErrorDetail(Language::English, error), "21\n/home/u is not a serial device.");
  EXPECT_EQ(openErrorDetail(Language::German, error),
            "21\n/home/u ist keine serielle Schnittstelle.");
  error = platform::systemError(ENOENT, "/dev/ttyUSB7");
  EXPECT_EQ(openErrorDetail(Language::English, error), "2\nThe device does not exist.");
}

struct StepCase {
  ConfigureStep step;
  const char* english;
};

TEST_F(SetupFixture, FailingConfigureStepShowsItsRowAndClosesThePort) {
  // The four rows differ in wording and in the label before the number, so the whole text is
  // compared.
  const StepCase cases[] = {
      {ConfigureStep::LineOptions, "Port 1\nNo Settings of Port\nError Nr : 22"},
      {ConfigureStep::QueueSizes,
       "Port 1\nNo Settings of Cache\nParameter for Port\nError number : 22"},
      {ConfigureStep::ModemLines, "Port 1\nNo Creation of Port\nError number : 22"},
      {ConfigureStep::Timeouts, "Port 1\nNo Setting of Timing\nParameter for Port\nError Nr : 22"},
  };
  for (const StepCase& c : cases) {
    // A new port for each step, so that a failure set or a close recorded in one round cannot pass
    // for the next.
    fake = std::make_shared<FakeSerialPort>();
    fake->failConfigure(c.step, 22);
    ui.clearRecords();
    EXPECT_EQ(setUp(0, meter::Gdm705), nullptr);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, c.english);
    // The port was opened before the step failed, so the setup has to close it as well as return
    // null.
    EXPECT_TRUE(fake->closed());
  }
}

TEST_F(SetupFixture, MetrixLineCheckPollsAndSwitchesToTheWorkingTimeouts) {
  // The reply is set up beforehand, so the first poll of the line check succeeds.
  fake->answerPolls(kMetrixFrame);
  ASSERT_NE(setUp(1, meter::Metrix45), nullptr);
  EXPECT_TRUE(ui.messageBoxes().empty());
  // Exactly one poll byte, which shows that the check was not repeated.
  EXPECT_EQ(fake->written(), "D");
  ASSERT_EQ(fake->configured().size(), 1u);
  EXPECT_EQ(fake->configured()[0],
            platform::lineSettingsFor(platform::LineVariant::StartMetrixVc506));
  // The order matters: the timeouts of the line check come first and the working ones replace them
  // once the meter has answered.
  const std::vector<platform::Timeouts> expected = {platform::kLineCheckTimeouts,
                                                    platform::kMetrixWorkingTimeouts};
  EXPECT_EQ(fake->timeoutsSet(), expected);
  EXPECT_FALSE(fake->watching());
  EXPECT_FALSE(fake->closed());
}

TEST_F(SetupFixture, Vc506GetsItsOwnWorkingTimeoutsAndWatchesForTheCr) {
  fake->answerPolls("DC  1.234  V\r");
  ASSERT_NE(setUp(0, meter::Vc506), nullptr);
  // The last entry is the one left in force after the line check.
  EXPECT_EQ(fake->timeoutsSet().back(), platform::kVc506WorkingTimeouts);
  EXPECT_TRUE(fake->watching());
}

TEST_F(SetupFixture, SilentMeterAsksRetryOrCancel) {
  // No reply is set up for polls, so the line check finds nothing and asks. The queued Cancel ends
  // the setup, which must then close the port.
  ui.queueAnswer(Answer::Cancel);
  EXPECT_EQ(setUp(3, meter::Metrix35), nullptr);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text,
            "Port 4\nNo Input from DMM\nConnection Problem\nError Nr : 0");
  EXPECT_EQ(ui.messageBoxes()[0].buttons, Buttons::RetryCancel);
  EXPECT_TRUE(fake->closed());
}

// A Ui that switches the meter on while its question is shown.
struct SwitchOnUi : ScriptedUi {
  FakeSerialPort* port = nullptr;
  Answer messageBox(const std::string& t, const std::string& c, Buttons b) override {
    // The reply is set up before the answer is returned, so the poll that follows Retry already
    // meets a working meter.
    port->answerPolls(kMetrixFrame);
    return ScriptedUi::messageBox(t, c, b);
  }
};

TEST_F(SetupFixture, RetryAfterTheMeterIsSwitchedOnContinues) {
  SwitchOnUi switchOn;
  switchOn.port = fake.get();
  switchOn.queueAnswer(Answer::Retry);
  // Built by hand because the fixture's setUp() is tied to its own ui, and this test needs the one
  // that switches the meter on.
  ConnectionSetup setup(
      catalogue, switchOn,
      [&](int, std::string&) -> std::shared_ptr<platform::SerialPort> { return fake; });
  setup.setTiming(instantLineCheck());
  ASSERT_NE(setup.setUp(0, meter::Metrix375), nullptr);
  // One byte for the silent attempt and one for the repeat, over the same port, which stays open
  // between them.
  EXPECT_EQ(fake->written(), "DD");  // the check was repeated
  EXPECT_EQ(switchOn.messageBoxes().size(), 1u);
  EXPECT_FALSE(fake->closed());
}

TEST_F(SetupFixture, AnswerOfMoreThanSixteenBytesWithoutCrPasses) {
  // Twenty bytes without a CR, so the length alone has to end the check.
  fake->answerPolls(std::string(20, 'A'));
  ASSERT_NE(setUp(0, meter::Metrix35), nullptr);
  EXPECT_TRUE(ui.messageBoxes().empty());
  // Four of the twenty bytes are left, so the check took sixteen.
  EXPECT_EQ(fake->bytesInInputQueue(), 4u);
}

TEST_F(SetupFixture, PollByteThatCannotBeWrittenEndsTheSetup) {
  fake->failWrites(-1, 5);
  EXPECT_EQ(setUp(1, meter::Vc506), nullptr);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  // The number, and on the next line what it means.
  EXPECT_EQ(ui.messageBoxes()[0].text.rfind(
                "Port 2\nNo Output to DMM\nChannel / Interrupt Problem\nError Nr :5\n", 0),
            0u);
  // A failed write is final: the box has an Ok button, where a silent meter gets Retry and Cancel.
  EXPECT_EQ(ui.messageBoxes()[0].buttons, Buttons::Ok);
}

TEST_F(SetupFixture, WorkingTimeoutsThatCannotBeSetEndTheSetup) {
  // The poll is answered, so a silent meter cannot be what ends this setup.
  fake->answerPolls(kMetrixFrame);
  fake->failSetTimeouts(22);
  EXPECT_EQ(setUp(0, meter::Metrix35), nullptr);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text,
            "Port 1\nNo Setting of Timing\nParameter for Port\nError Nr : 22");
}

TEST_F(SetupFixture, Gdm705DataCheckNeedsEightBytesAndOffersRetry) {
  // Stale bytes are drained first; then only five bytes come.
  fake->feed("stale");
  // Accepts the question raised by the short first delivery; the second attempt must then pass
  // without another box.
  ui.queueAnswer(Answer::Retry);
  struct FeedOnDrain : FakeSerialPort {
    int drainsSeen = 0;
    int drainInput() override {
      // The base class empties the queue first. Feeding before it would throw the new bytes away
      // together with the stale ones.
      const int r = FakeSerialPort::drainInput();
      // The first delivery is shorter than the eight bytes needed and the second is longer. The
      // literals are split after \x02 because a hex escape would otherwise take in the letters A
      // that follow.
      feed(++drainsSeen == 1 ? "\x02"
                               "AA0"
                             : "\x02"
                               "AA0012340V  DC  0001    \x03");
      return r;
    }
  };
  // gdm keeps the derived type so that drainsSeen can be read later, while fake hands the same
  // port to the opener.
  auto gdm = std::make_shared<FeedOnDrain>();
  fake = gdm;
  ASSERT_NE(setUp(2, meter::Gdm705), nullptr);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text,
            "Port 3\nNo Input from DMM\nConnection Problem\nError Nr : 0");
  // One drain per attempt: the retry also starts from an empty queue, so leftovers of the first
  // delivery do not count towards the eight bytes.
  EXPECT_EQ(gdm->drainsSeen, 2);
  EXPECT_EQ(fake->written(), "");  // a GDM 705 is never polled
  EXPECT_EQ(fake->configured()[0], platform::lineSettingsFor(platform::LineVariant::StartGdm705));
  EXPECT_TRUE(fake->watching());
}

}  // namespace
}  // namespace vq
