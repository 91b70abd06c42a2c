// velquor-tool log: a measurement without windows, for long logging on a headless machine.
//
// It takes the saved settings (or --profile FILE, an INI file of the same form), the COM port
// paths from the profile and --port, and runs Start, the readers, the poll timer and the evaluation
// as the program does, recording to --record FILE (a new file; an existing one only with
// --overwrite, a symbolic link never). It ends after --samples N samples, after --seconds S, or on
// SIGINT/SIGTERM/SIGHUP, always with Stop, which closes the recording. Once a second it prints the
// samples taken and the last value of every graph; status-pane texts are printed as they change.
// Questions that need a person are answered with Cancel (or abort) and reported. A standard output
// that can no longer be written (its reader gone) ends the printing, not the measurement.
// Exit status: 0 after a clean run, 1 when the Start failed, the recording could not be opened or
// lost lines (counted on stderr), 2 for bad arguments.
//
// The tool never writes the profile: the meter types given with --meter hold for this run.

#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/AcquisitionDialogs.h"
#include "acquisition/ComMeterModel.h"
#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/StartProblemModel.h"
#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/FormatValue.h"
#include "core/GraphDialogs.h"
#include "core/Limits.h"
#include "core/QueuedEvents.h"
#include "core/RecordingCommands.h"
#include "core/RecordingWriter.h"
#include "core/RunningStats.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageQueue.h"
#include "platform/Overloaded.h"
#include "platform/PortPaths.h"
#include "platform/SystemError.h"
#include "platform/WindowlessUi.h"
#include "shell/ProfileNotice.h"
#include "shell/ScpiProfile.h"
#include "shell/Settings.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/Journal.h"
#include "tools/velquor_tool/MqttLog.h"
#include "tools/velquor_tool/ServiceNotify.h"
#if VQ_HAVE_QT_PROFILE
#include "platform/qt/QtProfileStore.h"
#endif

namespace vq::tool {
namespace {

using platform::Answer;
using platform::Buttons;

constexpr const char* kUsage =
    "log [--profile FILE] [--port N=PATH]... [--meter N=TYPE]... [--rate MS] [--lang de|en] "
    "[--record FILE [--overwrite]] [--samples N] [--seconds S] [--limit LIMIT]... "
    "[--scpi N:SETTINGS]... "
    "[--mqtt URL [--mqtt-prefix P] "
    "[--mqtt-station S] [--mqtt-qos 0|1] [--mqtt-cafile F] [--mqtt-password-file F] "
    "[--mqtt-queue N] [--mqtt-discovery[=PREFIX] [--mqtt-discovery-remove]] [--mqtt-optional]]";
// The window boxes of the settings mean nothing here; any screen will do.
constexpr ScreenSize kScreen{1024, 768};

// Standard output may be a pipe whose reader has gone (`log … | head -3`): SIGPIPE is ignored,
// and after the first line that cannot be written no more are tried; the measurement goes on.
std::atomic<bool> stdoutGone{false};

// A line on stderr: an error or warning of the run, with its priority for the journal.
void complain(Priority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void complain(Priority priority, const char* format, ...) {
  std::fputs(journalPrefix(stderr, priority), stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void sayWith(Priority priority, const char* format, va_list args) {
  if (stdoutGone.load()) return;
  std::fputs(journalPrefix(stdout, priority), stdout);
  std::vprintf(format, args);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  if (stdoutGone.exchange(true)) return;
  complain(Priority::Warning,
           "velquor-tool log: standard output is closed; the measurement goes on without "
           "progress lines\n");
}

// A progress or status line on stdout.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sayWith(Priority::Info, format, args);
  va_end(args);
}

// A line on stdout that reports trouble (a message box, a refused question).
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  sayWith(Priority::Warning, format, args);
  va_end(args);
}

// Texts from the catalogue and the meters' Windows-1252 unit texts, both as UTF-8 on one line.
std::string printable(const std::string& text, bool fromWindows1252) {
  std::string out;
  for (const char c : fromWindows1252 ? utf8FromWindows1252(text) : text) {
    if (c == '\n')
      out += " / ";
    else
      out += c;
  }
  return out;
}

// Status panes on the console; message boxes are reported and answered without a person.
class ConsoleUi : public platform::WindowlessUi {
 public:
  Answer messageBox(const std::string& text, const std::string&, Buttons buttons) override {
    Answer answer = Answer::Ok;
    const char* shown = "OK";
    switch (buttons) {
      case Buttons::Ok:
        break;
      case Buttons::OkCancel:
      case Buttons::RetryCancel:
        answer = Answer::Cancel;
        shown = "Cancel";
        break;
      case Buttons::YesNo:
        answer = Answer::No;
        shown = "No";
        break;
    }
    warn("message: %s [%s]\n", printable(text, false).c_str(), shown);
    if (answer != Answer::Ok) ++questionsRefused;
    return answer;
  }
  void setStatusText(int pane, const std::string& text) override {
    if (pane < 0 || pane >= kPanes || statusText(pane) == text) return;
    WindowlessUi::setStatusText(pane, text);
    say("status %d: %s\n", pane, printable(text, false).c_str());
  }
  int questionsRefused = 0;
};

// The dialogs of a Start: StartProblemDialog is left with "abort start"; ComMeterDialog takes the
// types of --meter. Graph dialogs are never left with OK.
class ConsoleDialogs : public AcquisitionDialogs, public GraphDialogs {
 public:
  explicit ConsoleDialogs(const std::array<int, kPortCount>& types) : types_(types) {}
  bool runStartProblem(StartProblemModel& model) override {
    warn("question: %s [%s]\n", printable(model.question(), false).c_str(),
         printable(model.caption(model.controlOf(StartProblemChoice::AbortStart)), false).c_str());
    model.click(model.controlOf(StartProblemChoice::AbortStart));
    return true;
  }
  bool runComMeter(ComMeterModel& model) override {
    for (int p = 0; p < kPortCount; ++p)
      if (types_[p] >= 0) model.choose(p, types_[p]);
    return true;
  }
  bool runGraphDialog(GraphDialogModel&, int) override { return false; }
  bool runGraphChooser(GraphChooserModel&) override { return false; }

 private:
  std::array<int, kPortCount> types_;
};

// The session's events as console lines, on the loop's thread; the samples appended are counted.
class ConsoleEvents {
 public:
  ConsoleEvents(ConsoleUi& ui, const Catalogue& catalogue) : ui_(ui), catalogue_(catalogue) {}
  void handle(const SessionEvent& e) {
    std::visit(
        platform::Overloaded{
            [&](const event::SampleAppended&) {
              ++samples;
              if (onSample) onSample();
            },
            [&](const event::PollWriteFailed& f) {
              report(f.text.empty() ? catalogue_.text(Row::OutputError) : std::string(f.text));
            },
            [&](const event::RecordingFailed&) { report(catalogue_.text(Row::WriteError)); },
            [&](const event::Status& s) { ui_.setStatusText(0, s.text); },
            [&](const event::PortSilent& s) { report(s.text); },
            [&](const event::InstrumentReport& r) { report(r.text); },
            [](const auto&) {},  // markers and redraws draw nothing here
        },
        e);
  }
  long samples = 0;
  std::function<void()> onSample;

 private:
  // A fault that recurs every cycle (an unplugged adapter) is said once, and again only after
  // something else was shown.
  void report(const std::string& text) {
    if (text == lastReport_ && ui_.statusText(0) == text) return;
    lastReport_ = text;
    ui_.setStatusText(0, text);
    ui_.messageBox(text, "Velquor", Buttons::Ok);
  }
  ConsoleUi& ui_;
  const Catalogue& catalogue_;
  std::string lastReport_;
};

// A profile with nothing stored: a first start (velquor-tool built without the Qt profile).
class EmptyProfile : public platform::ProfileStore {
 public:
  std::string read(const std::string&, const std::string&, const std::string& fallback) override {
    return fallback;
  }
  bool write(const std::string&, const std::string&, const std::string&) override { return false; }
  // No file behind it: a first start, never one that was read and gave nothing.
  platform::ProfileFileStatus fileStatus() const override {
    return {platform::ProfileFile::Missing};
  }
};

struct Options {
  std::optional<std::string> profile;
  std::array<int, kPortCount> meters{-1, -1, -1, -1};
  bool metersGiven = false;
  std::optional<int32_t> rate;
  std::optional<Language> lang;
  std::optional<std::string> record;
  bool overwrite = false;
  std::optional<long> samples;
  std::optional<long> seconds;
  std::vector<LimitSpec> limits;
  std::vector<std::string> scpi;  // --scpi N:SETTINGS, in order
};

bool parseLong(const std::string& text, long low, long high, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

int meterTypeOf(const std::string& text) {
  if (text == "none" || text == "0") return meter::None;
  if (const MeterRow* row = meterRowOfKey(text.c_str())) return row->type;
  return -1;
}

// Fills `o` from the arguments that are not --port; false with a message on stderr.
bool parseOptions(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        complain(Priority::Error, "velquor-tool log: %s needs a value\n", a.c_str());
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    long n;
    if (a == "--profile") {
      if (!value(v)) return false;
      o.profile = v;
    } else if (a == "--meter") {
      if (!value(v)) return false;
      const std::size_t eq = v.find('=');
      const int type = eq == std::string::npos ? -1 : meterTypeOf(v.substr(eq + 1));
      if (eq == std::string::npos || !parseLong(v.substr(0, eq), 1, kPortCount, n) || type < 0) {
        complain(Priority::Error,
                 "velquor-tool log: --meter needs N=TYPE with N 1 to 4 and TYPE 0, %s, none, "
                 "%s, not \"%s\"\n",
                 meterCodeRange().c_str(), meterKeyList().c_str(), v.c_str());
        return false;
      }
      o.meters[n - 1] = type;
      o.metersGiven = true;
    } else if (a == "--rate") {
      if (!value(v)) return false;
      if (!parseLong(v, 1, 60000, n) || rateRow(static_cast<int32_t>(n)) == nullptr) {
        complain(Priority::Error,
                 "velquor-tool log: --rate needs one of 250, 500, 1000, 2000, 5000, 10000, "
                 "20000, 60000, not \"%s\"\n",
                 v.c_str());
        return false;
      }
      o.rate = static_cast<int32_t>(n);
    } else if (a == "--lang") {
      if (!value(v)) return false;
      if (v != "de" && v != "en") {
        complain(Priority::Error, "velquor-tool log: --lang needs de or en, not \"%s\"\n",
                 v.c_str());
        return false;
      }
      o.lang = v == "de" ? Language::German : Language::English;
    } else if (a == "--record") {
      if (!value(v)) return false;
      o.record = v;
    } else if (a == "--overwrite") {
      o.overwrite = true;
    } else if (a == "--limit") {
      if (!value(v)) return false;
      const std::optional<LimitSpec> limit = parseLimitSpec(v);
      if (!limit) {
        complain(Priority::Error,
                 "velquor-tool log: --limit needs Gn<VALUE or Gn>VALUE with n 1 to 8 (G1<4.5, "
                 "G1>5.5), not \"%s\"\n",
                 v.c_str());
        return false;
      }
      o.limits.push_back(*limit);
    } else if (a == "--scpi") {
      if (!value(v)) return false;
      scpi::PortSettings check{};
      std::string error;
      if (!applyScpiArgument(v, check, error)) {
        complain(Priority::Error, "velquor-tool log: %s\n", error.c_str());
        return false;
      }
      o.scpi.push_back(v);
    } else if (a == "--samples" || a == "--seconds") {
      if (!value(v)) return false;
      if (!parseLong(v, 1, 1'000'000'000, n)) {
        complain(Priority::Error, "velquor-tool log: %s needs a whole number above 0, not \"%s\"\n",
                 a.c_str(), v.c_str());
        return false;
      }
      (a == "--samples" ? o.samples : o.seconds) = n;
    } else {
      complain(Priority::Error, "velquor-tool log: unknown argument \"%s\"\n", a.c_str());
      return false;
    }
  }
  if (o.overwrite && !o.record) {
    complain(Priority::Error, "velquor-tool log: --overwrite goes with --record FILE\n");
    return false;
  }
  return true;
}

// The store and its file's name.
std::unique_ptr<platform::ProfileStore> openProfile(const Options& o, std::string& fileName) {
#if VQ_HAVE_QT_PROFILE
  auto store = o.profile ? std::make_unique<platform::QtProfileStore>(*o.profile)
                         : std::make_unique<platform::QtProfileStore>();
  fileName = store->fileName();
  // A FIFO would have held the run before its first sample, waiting for a writer.
  if (const platform::ProfileFileStatus status = store->fileStatus();
      status.state == platform::ProfileFile::NotRegular) {
    complain(Priority::Error, "velquor-tool log: %s: %s\n", store->fileName().c_str(),
             platform::notRegularFileText(status.kind, o.lang.value_or(Language::English)).c_str());
    return nullptr;
  }
  return store;
#else
  if (o.profile) {
    complain(Priority::Error,
             "velquor-tool log: this build reads no profile files (built without Qt)\n");
    return nullptr;
  }
  fileName.clear();
  return std::make_unique<EmptyProfile>();
#endif
}

// A profile that exists but gave no settings is said at once: the run goes on with a first
// start's settings, and the tool never writes the file, so it is left as it is.
void reportUnusedProfile(const platform::ProfileStore& profile, const std::string& fileName,
                         bool firstStart, Language lang) {
  const platform::ProfileFileStatus status = profile.fileStatus();
  const bool german = lang == Language::German;
  std::string what;
  if (profileIsGarbled(status, firstStart)) {
    what = german ? "Einstellungen verstümmelt, nicht gelesen" : "settings garbled, not read";
  } else if (status.state == platform::ProfileFile::Unreadable) {
    what = (german ? "Einstellungen nicht gelesen (" : "settings not read (") +
           platform::errnoText(status.error) + ")";
  } else {
    return;
  }
  complain(Priority::Warning, "velquor-tool log: %s: %s; %s\n", what.c_str(), fileName.c_str(),
           german ? "dieser Lauf nimmt die Werte eines ersten Starts, die Datei bleibt unverändert"
                  : "this run takes the settings of a first start, the file is left as it is");
}

// The loop that SIGINT, SIGTERM and SIGHUP end (a closed terminal ends the run as Ctrl+C does).
std::atomic<platform::HeadlessLoop*> signalLoop{nullptr};

extern "C" void onTerminationSignal(int) {
  if (platform::HeadlessLoop* loop = signalLoop.load()) loop->quit();
}

class SignalScope {
 public:
  explicit SignalScope(platform::HeadlessLoop& loop) {
    signalLoop.store(&loop);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGHUP, &action, &oldHup_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
    // A file size limit (RLIMIT_FSIZE) makes a write fail with EFBIG instead of killing the
    // run: the recording counts its lost lines as on a full disk and is closed.
    sigaction(SIGXFSZ, &ignore, &oldXfsz_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
    sigaction(SIGXFSZ, &oldXfsz_, nullptr);
    signalLoop.store(nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
  struct sigaction oldHup_ {};
  struct sigaction oldPipe_ {};
  struct sigaction oldXfsz_ {};
};

// "12 s, 34 samples | 1:   1.234 V  | 2: ---"
void printProgress(long seconds, long samples, const Tables& tables, Language lang) {
  std::string line = std::to_string(seconds) + " s, " + std::to_string(samples) + " samples";
  const SampleRecord* last = nullptr;
  for (int k = tables.ring.count() - 1; k >= 0 && last == nullptr; --k)
    if (tables.ring.entry(k).kind == entry::Sample) last = &tables.ring.entry(k);
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (graph.slotFree) continue;
    line += " | " + std::to_string(g + 1) + ": ";
    if (last == nullptr || !last->graphValid[g]) {
      line += "---";
      continue;
    }
    char text[kValueTextSize];
    const int n = formatValue(text, sizeof text, last->graphValue[g], graph, lang);
    line += printable(std::string(text, static_cast<std::size_t>(n)), true);
  }
  say("%s\n", line.c_str());
}

// The run's statistics of every graph, printed at its end, and its limits: each crossing and
// return is printed and written to the event log beside the recording.
class RunWatch final : public SampleObserver {
 public:
  explicit RunWatch(platform::Clock& clock) : clock_(clock) {}
  void onSample(const Tables&, const SampleRecord& sample) override {
    addSample(stats, sample);
    events_.clear();
    limits.check(sample, events_);
    for (const LimitEvent& e : events_) {
      (e.crossed ? warn : say)("limit %s %s: %.7g\n", limitText(e.graph, e.high, e.limit).c_str(),
                               e.crossed ? "crossed" : "returned", static_cast<double>(e.value));
      if (eventLog) {
        const std::string line = limitEventLine(e, clock_);
        if (eventLog->write(line.data(), line.size()) != static_cast<long>(line.size()))
          eventLogFailed = true;
      }
    }
  }
  void onSeriesMarker(const Tables&, int32_t) override {}
  void onMeasurementChanged(const Tables&, bool, int32_t) override {}

  GraphStats stats{};
  LimitWatch limits;
  std::unique_ptr<platform::File> eventLog;  // NAME.CMM.events while there are limits
  bool eventLogFailed = false;

 private:
  platform::Clock& clock_;
  std::vector<LimitEvent> events_;
};

// A recording that lost lines makes the run fail; stderr says how many. True when nothing was lost.
bool reportRecordingLosses(const RecordingWriter& recorder, const std::string& path) {
  const long lost = recorder.sampleLinesLost();
  const long other = recorder.otherLinesLost();
  if (lost == 0 && other == 0 && !recorder.syncFailed()) return true;
  std::string text = "velquor-tool log: recording " + path + ": " + std::to_string(lost) + " of " +
                     std::to_string(recorder.sampleLines()) + " sample lines lost";
  if (other > 0) text += ", " + std::to_string(other) + " other lines lost";
  if (recorder.syncFailed()) text += ", the system could not bring it all to the disk";
  complain(Priority::Error, "%s\n", text.c_str());
  return false;
}

constexpr OptionSpec kOptions[] = {
    {"profile", Value::Required, "Reads the settings from FILE (never writes it).", "FILE"},
    {"port", Value::Required, "COM N (1 to 4) is the device PATH; may be repeated.", "N=PATH"},
    {"meter", Value::Required, "Assigns a meter type to COM N and gives it a graph.", "N=TYPE"},
    {"rate", Value::Required, "The update rate in milliseconds (250 to 60000).", "MS"},
    {"lang", Value::Required, "The language of the texts and values.", "de|en"},
    {"record", Value::Required, "Records to a new .CMM file.", "FILE"},
    {"overwrite", Value::None, "--record may replace an existing file."},
    {"scpi", Value::Required,
     "What COM N's SCPI meter measures: function=vdc|vac|idc|iac|res|fres|freq|cap|temp|diode|"
     "cont, range=auto|R, nplc=N, trigger=read|init, start=COMMAND (last); may be repeated.",
     "N:SETTINGS"},
    {"samples", Value::Required, "Ends after N samples.", "N"},
    {"seconds", Value::Required, "Ends after S seconds.", "S"},
    {"limit", Value::Required,
     "An alarm limit, G1<4.5 or G1>5.5; may be repeated (exit status 3 once one is crossed).",
     "LIMIT"},
    {"mqtt", Value::Required, "Publishes to the broker at URL (mqtt:// or mqtts://).", "URL"},
    {"mqtt-prefix", Value::Required, "The first topic level (default: velquor).", "P"},
    {"mqtt-station", Value::Required, "The station's topic level (default: the host name).", "S"},
    {"mqtt-qos", Value::Required, "The quality of service of the samples.", "0|1"},
    {"mqtt-cafile", Value::Required, "The certificate authority for mqtts://.", "F"},
    {"mqtt-password-file", Value::Required, "The password on F's first line ('-': stdin).", "F"},
    {"mqtt-queue", Value::Required, "Messages kept while the broker is away.", "N"},
    {"mqtt-discovery", Value::Optional,
     "Publishes Home Assistant discovery configs under PREFIX (default: homeassistant).", "PREFIX"},
    {"mqtt-discovery-remove", Value::None, "Removes the discovery configs at a clean end."},
    {"mqtt-optional", Value::None,
     "A broker never reached or messages lost do not make the run fail."},
};

int runLog(const CommandArgs& given) {
  if (!given.operands.empty()) return badArgument(kUsage, strayArgument(given.operands[0]));
  const std::vector<std::string> rawArgs = given.flat();
  Options o;
  platform::PortPaths paths;
  platform::PortArguments portArgs =
      platform::applyPortArguments(rawArgs, paths, Language::English);
  if (!portArgs.ok) {
    complain(Priority::Error, "velquor-tool log: %s\n", portArgs.error.c_str());
    return usageError(kUsage);
  }
  MqttOptions mqttOptions;
  std::string mqttError;
  if (!takeMqttOptions(portArgs.others, mqttOptions, mqttError)) {
    complain(Priority::Error, "velquor-tool log: %s\n", mqttError.c_str());
    return usageError(kUsage);
  }
  if (!parseOptions(portArgs.others, o)) return usageError(kUsage);

  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  std::string profileName;
  std::unique_ptr<platform::ProfileStore> profile = openProfile(o, profileName);
  if (!profile) return 2;
  const LoadResult loaded = loadSettings(*profile, kScreen, tables, settings, catalogue);
  if (loaded == LoadResult::RingFailed) {
    complain(Priority::Error, "velquor-tool log: no memory for the sample ring\n");
    return 1;
  }
  if (loaded == LoadResult::FirstStart) applyChosenLanguage(Language::English, settings, catalogue);
  if (o.lang) applyChosenLanguage(*o.lang, settings, catalogue);
  reportUnusedProfile(*profile, profileName, loaded == LoadResult::FirstStart,
                      settings.currentLanguage);
  {
    // The profile's paths first, then this run's --port on top of them.
    std::string pathError;
    paths = platform::loadPortPaths(*profile, settings.currentLanguage, pathError);
    if (!pathError.empty()) complain(Priority::Error, "velquor-tool log: %s\n", pathError.c_str());
    portArgs = platform::applyPortArguments(rawArgs, paths, settings.currentLanguage);
  }
  std::string scpiError;
  scpi::PortSettings scpiSettings = loadScpiSettings(*profile, scpiError);
  if (!scpiError.empty()) complain(Priority::Warning, "velquor-tool log: %s\n", scpiError.c_str());
  for (const std::string& argument : o.scpi) applyScpiArgument(argument, scpiSettings, scpiError);
  if (o.rate) settings.updateRateMs = *o.rate;
  const std::unique_ptr<mqtt::MqttLink> mqtt = startMqttLog(
      mqttOptions, settings.currentLanguage,
      [](const std::string& t, bool trouble) {
        complain(trouble ? Priority::Warning : Priority::Notice, "%s\n", t.c_str());
      },
      mqttError);
  if (!mqtt && !mqttError.empty()) {
    complain(Priority::Error, "velquor-tool log: %s\n", mqttError.c_str());
    return usageError(kUsage);
  }
  // The ring stays empty until Start appends its series marker: with fewer than two entries the
  // first reading's unit and mode are taken at once instead of clearing the first sample again.

  platform::MessageQueue queue;
  platform::HeadlessLoop loop(queue);
  // From here on a signal ends the run through Stop; one during the Start makes the loop return
  // at once.
  SignalScope signals(loop);
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  ConsoleUi ui;
  ConsoleDialogs dialogs(o.meters);
  platform::Clock& clock = platform::systemClock();
  RecordingWriter recorder(tables, catalogue, clock, platform::posixFileSystem(),
                           settings.updateRateMs);
  tables.chartViewExists = true;
  bool chartHeld = false;
  ConsoleEvents console(ui, catalogue);
  QueuedEvents events(queue, [&console](const SessionEvent& e) { console.handle(e); });

  MeasurementSession session({.tables = tables,
                              .catalogue = catalogue,
                              .events = events,
                              .clock = clock,
                              .ui = ui,
                              .pollTimer = *pollTimer,
                              .openPort = devicePortOpener(paths, catalogue),
                              .dialogs = dialogs,
                              .graphDialogs = dialogs,
                              .updateRateMs = settings.updateRateMs,
                              .recorder = &recorder,
                              .portPaths = &paths,
                              .chartHeld = &chartHeld,
                              .releaseSenders = [&queue] { queue.shutdown(); },
                              .executor = &queue});
  session.acquisition().setScpiSettings(scpiSettings);

  if (o.metersGiven) comMeter({tables, catalogue, dialogs, events, &paths});
  for (int p = 0; p < kPortCount; ++p) {
    const MeterRow* row = meterRow(tables.ports[p].meterType);
    say("COM%d %s: %s\n", p + 1, paths.path(p).c_str(), row != nullptr ? row->key : "-");
  }
  ui.setStatusText(1, rateStatusText(catalogue, settings.updateRateMs));

  if (o.record) {
    const platform::CreateMode mode =
        o.overwrite ? platform::CreateMode::Replace : platform::CreateMode::New;
    if (!saveOnFile(recorder, ui, *o.record, mode)) {
      complain(Priority::Error, "velquor-tool log: %s\n", ui.statusText(0).c_str());
      struct stat st {};
      if (!o.overwrite && ::lstat(o.record->c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        complain(Priority::Error, "velquor-tool log: %s exists; --overwrite replaces it\n",
                 o.record->c_str());
      return 1;
    }
  }

  RunWatch watch(clock);
  for (const LimitSpec& l : o.limits) {
    GraphLimits limits = watch.limits.limits(l.graph);
    (l.high ? limits.high : limits.low) = l.value;
    watch.limits.setLimits(l.graph, limits);
  }
  const std::string eventPath = o.record ? *o.record + ".events" : std::string();
  if (o.record && !o.limits.empty()) {
    const platform::CreateMode mode =
        o.overwrite ? platform::CreateMode::Replace : platform::CreateMode::New;
    platform::OpenResult events = platform::posixFileSystem().createForWriting(eventPath, mode);
    if (!events.file || events.file->write(kLimitEventsHeader, std::strlen(kLimitEventsHeader)) !=
                            static_cast<long>(std::strlen(kLimitEventsHeader))) {
      complain(Priority::Error, "velquor-tool log: %s: %s\n", eventPath.c_str(),
               platform::fileErrorText(events.error, settings.currentLanguage).c_str());
      endRecording(recorder, &ui, catalogue);
      return 1;
    }
    watch.eventLog = std::move(events.file);
  }

  if (mqtt) {
    mqtt->setIdentities([&session] { return session.acquisition().identities(); });
    session.addObserver(*mqtt);
  }
  session.addObserver(watch);
  session.startThreads();
  const StartResult started = session.start();
  if (started != StartResult::Running) {
    if (started == StartResult::Detecting)
      complain(Priority::Error,
               "velquor-tool log: no graph is defined; assign meters with --meter\n");
    else
      complain(Priority::Error, "velquor-tool log: the measurement did not start\n");
    queue.dispatchPending();
    session.shutdown();
    endRecording(recorder, &ui, catalogue);
    if (o.record) reportRecordingLosses(recorder, *o.record);
    return 1;
  }
  for (int p = 0; p < kPortCount; ++p)
    if (!session.acquisition().identity(p).empty())
      say("COM%d %s%s\n", p + 1, catalogue.text(Row::InstrumentIdentity),
          session.acquisition().identity(p).c_str());

  const auto begin = std::chrono::steady_clock::now();
  console.onSample = [&] {
    if (o.samples && console.samples >= *o.samples) loop.quit();
  };
  std::unique_ptr<platform::UiTimer> watchdog;
  if (const auto period = watchdogPeriod(); period.count() > 0) {
    // Fed from the run's own loop: a loop that hangs stops feeding it, and systemd restarts us.
    watchdog = loop.makeTimer();
    watchdog->start(static_cast<int>(period.count()), [] { feedWatchdog(); });
  }
  notifyReady("measuring" + std::string(o.record ? ", recording to " + *o.record : ""));
  long secondsShown = 0;
  std::unique_ptr<platform::UiTimer> progress = loop.makeTimer();
  progress->start(1000, [&] {
    // The time since Start, not the ticks: a process that was stopped (SIGSTOP, a suspended
    // machine) misses ticks, and its progress must not lag behind the clock.
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    secondsShown = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(elapsed + std::chrono::milliseconds(500))
            .count());
    printProgress(secondsShown, console.samples, tables, settings.currentLanguage);
    if (o.seconds && elapsed >= std::chrono::seconds(*o.seconds)) loop.quit();
  });

  loop.run();

  notifyStopping();
  const bool acknowledged = session.stop();
  if (mqtt) mqtt->stopped(std::chrono::seconds(2));
  printProgress(secondsShown, console.samples, tables, settings.currentLanguage);
  say("%s", statisticsTable(watch.stats, tables.graphs, settings.currentLanguage).c_str());
  session.removeObserver(watch);
  bool eventsKept = true;
  if (watch.eventLog) {
    eventsKept = watch.eventLog->close() && !watch.eventLogFailed;
    if (!eventsKept)
      complain(Priority::Error, "velquor-tool log: %s: not every limit event was written\n",
               eventPath.c_str());
  }
  session.shutdown();
  queue.shutdown();
  if (!acknowledged)
    complain(Priority::Error, "velquor-tool log: a reader did not acknowledge Stop\n");
  const bool recorded = !o.record || reportRecordingLosses(recorder, *o.record);
  // A logger whose broker never saw the data has not done its work, unless publishing was
  // asked as a side line (--mqtt-optional).
  const bool published = !mqtt || mqttOptions.optional || mqtt->deliveredAll();
  if (!published)
    complain(Priority::Error,
             "velquor-tool log: the broker %s %s (exit status 1; --mqtt-optional ignores "
             "it)\n",
             mqtt->endpoint().c_str(),
             mqtt->reached() ? "did not take every message" : "was never reached");
  if (!(recorded && published && eventsKept)) return 1;
  if (watch.limits.anyCrossed()) {
    complain(Priority::Warning, "velquor-tool log: a limit was crossed (exit status 3)\n");
    return 3;
  }
  return 0;
}

const CommandRegistrar registrar({"log", kUsage, runLog,
                                  "Measures without windows, for long logging on a headless "
                                  "machine.",
                                  kOptions});

}  // namespace
}  // namespace vq::tool
