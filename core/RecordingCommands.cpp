/*
 * Opens and closes the recording through the writer and reports each outcome in the interface;
 * closeRecording stops at a failed close, while endRecording carries on regardless.
 */
#include "core/RecordingCommands.h"

namespace vq {

bool saveOnFile(RecordingWriter& writer, platform::Ui& ui, const std::string& path,
                platform::CreateMode mode) {
  std::string error;
  if (!writer.open(path, mode, error)) {
    ui.setStatusText(0, path + ": " + error);
    return false;
  }
  ui.setStatusText(2, path);
  return true;
}

bool closeRecording(RecordingWriter& writer, platform::Ui& ui, const Catalogue& catalogue) {
  if (!writer.close()) {
    ui.messageBox(catalogue.text(Row::CloseFailed), kRecordingMessageCaption,
                  platform::Buttons::Ok);
    // Returns before pane 2 changes, so the pane does not claim that no file is open.
    return false;
  }
  ui.setStatusText(2, catalogue.text(Row::NoFilePresent));
  return true;
}

void endRecording(RecordingWriter& writer, platform::Ui* ui, const Catalogue& catalogue) {
  // With nothing recording, pane 2 keeps its text.
  if (!writer.isRecording()) return;
  if (!writer.close())
    writer.close();  // the system has released the file; this only ends the state
  if (ui) ui->setStatusText(2, catalogue.text(Row::NoFilePresent));
}

}  // namespace vq
