#pragma once
// The recording commands around the writer: Save on File (after the file dialog), Close, and the
// end of a recording by Stop or program end. User-interface thread only.

#include <string>

#include "core/Catalogue.h"
#include "core/RecordingWriter.h"
#include "platform/Ui.h"

namespace vq {

inline constexpr const char* kRecordingMessageCaption = "Velquor";

// Opens `path` for recording; `mode` says whether an existing file may be replaced (the file
// dialog has asked the user). Success: status pane 2 shows the path. When the file cannot be
// created, status pane 0 shows the path and the reason, and no recording is open.
bool saveOnFile(RecordingWriter& writer, platform::Ui& ui, const std::string& path,
                platform::CreateMode mode);

// The Close command. Success: status pane 2 shows Row::NoFilePresent ("No File        "). Failure:
// a message box shows Row::CloseFailed ("Close failed") and the recording stays open.
bool closeRecording(RecordingWriter& writer, platform::Ui& ui, const Catalogue& catalogue);

// Stop and program end: the recording ends whatever closing reports. With a Ui (Stop), status
// pane 2 shows Row::NoFilePresent.
void endRecording(RecordingWriter& writer, platform::Ui* ui, const Catalogue& catalogue);

}  // namespace vq
