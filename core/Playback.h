#pragma once
// Playback of a recording file, one screen (as many entries as the ring holds) at a time: Read
// Start, Read Stop, the loading of a screen (the main frame's msg::Playback handler) and the paging
// commands Read next / Read before of the chart view's context menu.
//
// Each load refills the ring from the file offset fixed for the screen; the start of the next
// screen is fixed at the first whole line after the ring passes nine tenths, so the last tenth of a
// screen is shown again at the top of the next one. Visited screens are kept with their offsets,
// so paging back re-reads from there instead of scanning from the start.
//
// A long screen of a file that can be read at offsets is read in pieces side by side: waves of
// one piece per thread, each piece starting at an M line, its lines read into its own list, then
// taken over in the file's order as one reading from the start would. Whatever a piece cannot
// vouch for (a start that the lines before it do not reach, a time whose offset may differ from
// the one the lines before it kept) is read again the plain way. The file is never held in
// memory: the readers' 64 KiB buffers and a wave's lists, bounded by the piece size, are all.
//
// Threads: the pieces' threads start with the first playback that reads in pieces and run only
// inside loadScreen(); between loads, and between playbacks, they wait.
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
// Threads: user-interface thread only (the pieces' threads excepted, above); paging is serialised
// through msg::Playback to the main frame.

#include <array>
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
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Ui.h"

namespace vq {

class Crew;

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
  Playback(Tables& tables, const Catalogue& catalogue, platform::Ui& ui, SessionEvents& events,
           platform::Clock& clock, platform::FileSystem& files, PlaybackLinks links);
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // Read Start once the file dialog has run; no path means the user cancelled. Returns true when
  // the file was opened and its first screen loaded.
  bool readStart(const std::optional<std::string>& path);
  // Read Stop.
  void readStop() { endPlayback(true); }
  // Ends an active playback: the ring keeps the last screen, and the meters and graphs of before
  // Read Start come back (the file's only stood in for them), so that they are what a measurement
  // uses and what the settings keep. Only clears status pane 0 when `clearStatus`.
  void endPlayback(bool clearStatus);
  // A measurement is about to start: an active playback ends, and a ring that still holds a
  // recording's screen is emptied, so that the run begins a time axis of its own instead of
  // going on from the recording's last time.
  void makeWayForMeasurement();
  // The ring holds a screen of a recording (from the first load until makeWayForMeasurement).
  bool ringHoldsRecording() const { return ringHoldsRecording_; }

  // msg::Playback: loads the screen that begins at startOffset(). Does nothing without a playback.
  void loadScreen();
  // The paging commands; each posts msg::Playback to the main frame. Read next after a load that
  // met the end of the file before it fixed a next screen reloads the current screen (it would
  // otherwise start the file over under a new screen number).
  void readNext();
  void readBefore();

  // Reading in pieces: `threads` side by side (0: one a core, up to 16; 1: never in pieces), each
  // piece `pieceBytes` of the file, only where at least `minimumBytes` of the file follow and
  // the screen still needs `minimumEntries`. Taken at the next Read Start.
  void setPieces(int threads, int64_t pieceBytes, int64_t minimumBytes, int32_t minimumEntries);
  // The number locale the file is read under; unset (the program's way): the one its numbers
  // show (a file of screen lines only: the language in use), and status pane 0 says so when that
  // is not the language in use. velquor-tool sets the one it was told.
  void setNumberLanguage(std::optional<Language> lang) { numberLanguage_ = lang; }
  // The number locale of the open file.
  Language numberLanguage() const;

  // Waves of pieces read since Read Start (0 when every screen was read the plain way).
  int64_t wavesRead() const { return wavesRead_; }
  bool active() const { return active_; }
  bool moreToRead() const { return moreToRead_; }
  bool canGoBack() const { return canGoBack_; }
  // Numbers of the open playback so far that stopped at the other decimal separator: the file
  // has both, and those were cut at it.
  int64_t otherSeparatorNumbers() const;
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

  struct Screen;
  struct RingLines;
  struct Pieces;
  // What a playback sets aside: the meters and graphs in use at Read Start.
  struct LiveSetup {
    std::array<GraphRecord, kGraphCount> graphs;
    std::array<int8_t, kPortCount> meterTypes;
    std::array<int32_t, kPortCount> countRanges;
    bool uses4000Counts;
  };

  void keepLiveSetup();
  void restoreLiveSetup();
  void noteFileNumbers();
  void resetGraphs();
  void showScreenNumber();
  // The screen from the M line at `lineStart` on, in waves of pieces; returns with the screen
  // complete, or with reader_ restarted where the plain way must go on.
  void loadPieces(int64_t lineStart, Screen& screen);
  bool piecesPay(int64_t lineStart, const Screen& screen);

  Tables& tables_;
  const Catalogue& catalogue_;
  platform::Ui& ui_;
  SessionEvents& events_;
  platform::FileSystem& files_;
  PlaybackLinks links_;
  LocalTimeConverter times_;

  std::unique_ptr<platform::File> file_;
  RecordingReader reader_;
  std::optional<Language> numberLanguage_;
  std::optional<Language> fileLanguage_;  // as the open file's numbers show it
  std::optional<LiveSetup> live_;         // while a playback is active
  bool ringHoldsRecording_ = false;
  bool active_ = false;
  bool moreToRead_ = false;
  bool canGoBack_ = false;
  int32_t screenNo_ = 1;
  int64_t startOffset_ = 0;
  std::vector<Visited> history_{{0, 1}};  // screens visited; the later ones follow the earlier
  std::size_t current_ = 0;
  int pieceThreads_ = 0;
  int64_t pieceBytes_ = 1 << 20;
  int64_t piecesFrom_ = 4 << 20;
  int32_t piecesFromEntries_ = 16384;
  std::unique_ptr<Crew> crew_;      // the pieces' threads, kept from one playback to the next
  std::unique_ptr<Pieces> pieces_;  // while a playback that reads in pieces is open
  int64_t wavesRead_ = 0;
};

}  // namespace vq
