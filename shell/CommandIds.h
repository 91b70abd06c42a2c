#pragma once
// Command identifiers of the menus, the tool bar and the accelerators. The German and the English
// menu use the same identifiers, so a command works whichever language is shown. Constants only.

namespace vq::cmd {

inline constexpr int SaveOnFile = 57601;  // "Daten speichern unter ..." / "Save on File"
inline constexpr int Close = 57602;       // "&Schließen" / "&Close"
inline constexpr int ReadStart = 32826;   // "Wiedergabe starten" / "Read Start"
inline constexpr int ReadStopDe = 32847;  // "Wiedergabe beenden" (German menu)
inline constexpr int ReadStopEn = 32848;  // "Read Stop" (English menu)
inline constexpr int Print = 57607;
inline constexpr int Preview = 57609;
inline constexpr int PrinterSetup = 57606;
inline constexpr int RecentFile = 57616;  // "Letzte Datei": always greyed
inline constexpr int Exit = 57665;
inline constexpr int Start = 32771;
inline constexpr int Stop = 32772;
inline constexpr int ClearDisplay = 32849;
inline constexpr int Restart = 32820;
inline constexpr int StartGdm705 = 32822;
inline constexpr int ComMeter = 32805;
inline constexpr int Options = 32818;
inline constexpr int Language = 32809;
inline constexpr int Mqtt = 32900;          // "MQTT ..." (a broker for the readings)
inline constexpr int WatchStation = 32901;  // "Station beobachten ..." / "Watch station ..."
inline constexpr int Statistics = 32910;    // "Statistik" / "Statistics" (the statistics panel)
inline constexpr int Cursors = 32911;       // "Cursor" / "Cursors" (the cursor table)
inline constexpr int GraphNew = 32793;
inline constexpr int GraphChange = 32834;
inline constexpr int GraphDelete = 32806;
inline constexpr int RateMax = 32773;
inline constexpr int Rate0_5 = 32774;
inline constexpr int Rate1 = 32775;
inline constexpr int Rate2 = 32776;
inline constexpr int Rate5 = 32777;
inline constexpr int Rate10 = 32778;
inline constexpr int Rate20 = 32779;
inline constexpr int Rate60 = 32780;
inline constexpr int BigText = 32828;
inline constexpr int BarGraph = 32790;
inline constexpr int PointerMeter = 32833;
inline constexpr int XYDisplay = 32835;
inline constexpr int HelpTopics = 57667;
inline constexpr int About = 57664;

// Standard identifiers the accelerator table maps that no window handles.
inline constexpr int FileNew = 57600;
inline constexpr int FileSave = 57603;
inline constexpr int EditUndo = 57643;
inline constexpr int EditCut = 57635;
inline constexpr int EditCopy = 57634;
inline constexpr int EditPaste = 57637;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int ContextHelp = 57669;  // Shift+F1
inline constexpr int Help = 57670;         // F1

}  // namespace vq::cmd
