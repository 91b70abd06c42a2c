#pragma once
// Playback of a recording file, one screen (as many entries as the ring holds) at a time: Read
// Start, Read Stop, the loading of a screen (the main frame's msg::Playback handler) and the paging
// commands Read next / Read before of the chart view's context menu.
//
// Each load refills the ring from the file offset fixed for the screen; the start of the next
// screen is fixed at the first whole line after the ring passes nine tenths, so the last tenth of a
// screen is shown again at the top of the next one. Visited screens are kept with their offsets,
// so paging back re-reads from there instead of scanning from the start. The file is never held
// in memory beyond the reader's 64 KiB buffer.
//
// What the chart view will use (it does not hold the playback itself):
//  - PlaybackLinks::chartHeld is set by every load: the chart stays on the screen loaded;
//  - offersReadNext() / offersReadBefore() tell which paging items its context menu shows, and
//    readNextRow() / readBeforeRow() their catalogue rows ("Graph +/-" in the graphics mode,
//    "Read next/before" otherwise);
//  - the screen number of a graphics screen and the end/start-of-file texts go to status pane 0;
//  - after a load, msg::Redraw is posted to the big-text pane and sent to the chart view.
//
// Ownership: the application owns one Playback for the whole run; all references passed to the
// constructor must outlive it. It owns the open playback file.
// Threads: user-interface thread only; paging is serialised through msg::Playback to the main
// frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/GraphicsScreen.h"
#include "core/LocalTimeConverter.h"
#include "core/RecordingReader.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBus.h"
#include "platform/Ui.h"

namespace vq {

// State owned elsewhere that playback changes.
struct PlaybackLinks {
  std::atomic<bool>& graphicsMode;  // set by a screen line, cleared by the end of playback
  GraphicsScreen& graphicsScreen;   // receives each screen line's image
  bool& chartHeld;                  // the chart view's held state; set by every load
  TimeAxis& timeAxis;               // follows each series marker read
};

class Playback {
 public:
  // The clock turns the recorded local times into seconds (LocalTimeConverter).
  Playback(Tables& tables, const Catalogue& catalogue, platform::Ui& ui, platform::MessageBus& bus,
           platform::Clock& clock, platform::FileSystem& files, PlaybackLinks links);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Read Start once the file dialog has run; no path means the user cancelled. Returns true when
  // the file was opened and its first screen loaded.
  bool readStart(const std::optional<std::string>& path);
  // Read Stop.
  void readStop() { endPlayback(true); }
  // Ends an active playback: the ring keeps the last screen, the graphs keep the file's
  // definitions. Only clears status pane 0 when `clearStatus`.
  void endPlayback(bool clearStatus);

  // msg::Playback: loads the screen that begins at startOffset(). Does nothing without a playback.
  void loadScreen();
  // The paging commands; each posts msg::Playback to the main frame. Read next after a load that
  // met the end of the file before it fixed a next screen reloads the current screen (it would
  // otherwise start the file over under a new screen number).
  void readNext();
  void readBefore();

  // The number locale the file is read under; unset (the program's way): the language in use.
  // velquor-tool sets the one its file shows.
  void setNumberLanguage(std::optional<Language> lang) { numberLanguage_ = lang; }

  bool active() const { return active_; }
  bool moreToRead() const { return moreToRead_; }
  bool canGoBack() const { return canGoBack_; }
  int32_t screenNo() const { return screenNo_; }
  int64_t startOffset() const { return startOffset_; }
  std::size_t visitedScreens() const { return history_.size(); }

  // Context-menu items of the chart view while a playback is active.
  bool offersReadNext() const { return active_ && (links_.graphicsMode.load() || moreToRead_); }
  bool offersReadBefore() const { return active_ && (links_.graphicsMode.load() || canGoBack_); }
  // Catalogue rows of the two items: "Graph +" / "Graph -" in the graphics mode, otherwise
  // "Read next" / "Read before".
  Row readNextRow() const { return links_.graphicsMode.load() ? Row::GraphPlus : Row::ReadNext; }
  Row readBeforeRow() const {
    return links_.graphicsMode.load() ? Row::GraphMinus : Row::ReadBefore;
  }

 private:
  struct Visited {
    int64_t offset;
    int32_t screenNo;
  };

  void resetGraphs();
  void showScreenNumber();

  Tables& tables_;
  const Catalogue& catalogue_;
  platform::Ui& ui_;
  platform::MessageBus& bus_;
  platform::FileSystem& files_;
  PlaybackLinks links_;
  LocalTimeConverter times_;

  std::unique_ptr<platform::File> file_;
  RecordingReader reader_;
  std::optional<Language> numberLanguage_;
  bool active_ = false;
  bool moreToRead_ = false;
  bool canGoBack_ = false;
  int32_t screenNo_ = 1;
  int64_t startOffset_ = 0;
  std::vector<Visited> history_{{0, 1}};  // screens visited; the later ones follow the earlier
  std::size_t current_ = 0;
};

}  // namespace vq
