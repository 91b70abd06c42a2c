/*
 * Holds both menu bars, the tool bar and the accelerators as constant tables, and hands them out
 * as spans. Each item table is referenced by a popup, and the popups of one language form its bar.
 * menuBar() picks the bar and menuText() searches it, so a text is found only if that language's
 * bar carries the id. The spans stay valid for the whole run because the tables have static
 * storage.
 */
#include "shell/MenuTable.h"

#include <array>
#include <cstddef>

#include "acquisition/UpdateRate.h"
#include "shell/CommandIds.h"

namespace vq {

namespace {

// The rate items come from the rate table, so an id, a period and a text cannot drift apart.
constexpr std::array<MenuBarItem, kRateRows.size()> rateMenu(const char* RateRow::*text) {
  // Sized by the rate table, so a row added there appears in both languages without a change here.
  std::array<MenuBarItem, kRateRows.size()> items{};
  for (std::size_t i = 0; i < kRateRows.size(); ++i)
    items[i] = {kRateRows[i].commandId, kRateRows[i].*text};
  return items;
}
// Named constants rather than temporaries, because the popup tables below keep spans into them.
constexpr auto kRateDe = rateMenu(&RateRow::germanMenu);
constexpr auto kRateEn = rateMenu(&RateRow::englishMenu);

// clang-format off
constexpr MenuBarItem kFileDe[] = {
    {cmd::SaveOnFile, "Daten speichern unter ..."},
    {cmd::Close, "&Schließen"},
    {cmd::ReadStart, "Wiedergabe starten"},
    {cmd::ReadStopDe, "Wiedergabe beenden"},
    {cmd::WatchStation, "Station beobachten ..."},
    {0, {}},
    {cmd::Print, "&Drucken...\tStrg+P"},
    {cmd::Preview, "Sei&tenansicht"},
    {cmd::PrinterSetup, "Drucker&einrichtung..."},
    {0, {}},
    {cmd::RecentFile, "Letzte Datei"},
    {0, {}},
    {cmd::Exit, "&Beenden"},
};
// Differs from the German table in one id: the read stop item is ReadStopEn (32848) instead of
// ReadStopDe (32847). Code that handles one of them has to handle the other too, as commandUi()
// does.
constexpr MenuBarItem kFileEn[] = {
    {cmd::SaveOnFile, "Save on File"},
    {cmd::Close, "&Close"},
    {cmd::ReadStart, "Read Start"},
    {cmd::ReadStopEn, "Read Stop"},
    {cmd::WatchStation, "Watch station ..."},
    {0, {}},
    {cmd::Print, "&Print...\tStrg+P"},
    {cmd::Preview, "Preview"},
    {cmd::PrinterSetup, "Printer Setup"},
    {0, {}},
    {cmd::RecentFile, "Letzte Datei"},
    {0, {}},
    {cmd::Exit, "&Exit"},
};
constexpr MenuBarItem kStartDe[] = {
    {cmd::Start, "Start"},
    {cmd::Stop, "Stop"},
    {cmd::ClearDisplay, "Display Löschen"},
    {cmd::Restart, "Restart"},
    {cmd::StartGdm705, "Start GDM705 Grafikmode"},
};
constexpr MenuBarItem kStartEn[] = {
    {cmd::Start, "Start"},
    {cmd::Stop, "Stop"},
    {cmd::ClearDisplay, "Clear Display"},
    {cmd::Restart, "Restart"},
    {cmd::StartGdm705, "Start GDM705 Graphics mode"},
};
constexpr MenuBarItem kSettingsDe[] = {
    {cmd::ComMeter, "Com - Meßgeräte"},
    {cmd::Options, "Optionen"},
    {cmd::Language, "Sprache"},
    {cmd::Mqtt, "MQTT ..."},
};
constexpr MenuBarItem kSettingsEn[] = {
    {cmd::ComMeter, "Com - Meter"},
    {cmd::Options, "Options"},
    {cmd::Language, "Language"},
    {cmd::Mqtt, "MQTT ..."},
};
constexpr MenuBarItem kGraphDe[] = {
    {cmd::GraphNew, "Graphen neu"},
    {cmd::GraphChange, "Graphen ändern"},
    {cmd::GraphDelete, "Graphen löschen"},
};
constexpr MenuBarItem kGraphEn[] = {
    {cmd::GraphNew, "Graph new"},
    {cmd::GraphChange, "Graph change"},
    {cmd::GraphDelete, "Graph delete"},
};
// The items above the separator are the display window commands, disabled while their window is
// open. The two below it stay enabled and show their state by a check mark.
constexpr MenuBarItem kWindowsDe[] = {
    {cmd::BigText, "Großtext"},
    {cmd::BarGraph, "Bargraph"},
    {cmd::PointerMeter, "Zeigerinstrument"},
    {cmd::XYDisplay, "X-Y Anzeige"},
    {0, {}},
    {cmd::Statistics, "Statistik"},
    {cmd::Cursors, "Cursor"},
};
constexpr MenuBarItem kWindowsEn[] = {
    {cmd::BigText, "Big Text"},
    {cmd::BarGraph, "Bar Graph"},
    {cmd::PointerMeter, "Pointer Meter"},
    {cmd::XYDisplay, "X-Y Display"},
    {0, {}},
    {cmd::Statistics, "Statistics"},
    {cmd::Cursors, "Cursors"},
};
constexpr MenuBarItem kHelpDe[] = {
    {cmd::HelpTopics, "&Hilfethemen"},
    {cmd::About, "Inf&o über Velquor"},
};
constexpr MenuBarItem kHelpEn[] = {
    {cmd::HelpTopics, "&Helpitems"},
    {cmd::About, "Inf&o"},
};

// Each popup's item count is taken from its array, so adding an item to a table is enough. Both
// bars list the same popups in the same order.
constexpr MenuBarPopup kMenuDe[] = {
    {"Datei", kFileDe},
    {"Start / Stop", kStartDe},
    {"Einstellungen", kSettingsDe},
    {"Graphen", kGraphDe},
    {"Updaterate", kRateDe},
    {"Fenster", kWindowsDe},
    {"&?", kHelpDe},
};
constexpr MenuBarPopup kMenuEn[] = {
    {"File", kFileEn},
    {"Start / Stop", kStartEn},
    {"Settings", kSettingsEn},
    {"Graph", kGraphEn},
    {"Updaterate", kRateEn},
    {"Windows", kWindowsEn},
    {"&?", kHelpEn},
};

// There is no button for the read stop commands; Stop is enabled during a playback as well.
constexpr int kToolBar[] = {
    cmd::ReadStart, cmd::Close, cmd::SaveOnFile, 0,
    cmd::Start, cmd::StartGdm705, cmd::Stop, 0,
    cmd::BigText, cmd::BarGraph, cmd::PointerMeter, cmd::XYDisplay, 0,
    cmd::Print, cmd::HelpTopics,
};

// Several keys may issue one command, as Ctrl+Z and Alt+Backspace do. Only Ctrl+O and Ctrl+P issue
// commands that also stand in the menus. Ctrl+S issues FileSave, which is a different id from
// SaveOnFile.
constexpr AcceleratorEntry kAccelerators[] = {
    {"Ctrl+O", cmd::SaveOnFile},
    {"Ctrl+P", cmd::Print},
    {"F6", cmd::NextPane},
    {"Shift+F6", cmd::PrevPane},
    {"F1", cmd::Help},
    {"Shift+F1", cmd::ContextHelp},
    {"Ctrl+N", cmd::FileNew},
    {"Ctrl+S", cmd::FileSave},
    {"Ctrl+Z", cmd::EditUndo},
    {"Alt+Backspace", cmd::EditUndo},
    {"Ctrl+X", cmd::EditCut},
    {"Shift+Del", cmd::EditCut},
    {"Ctrl+C", cmd::EditCopy},
    {"Ctrl+Ins", cmd::EditCopy},
    {"Ctrl+V", cmd::EditPaste},
    {"Shift+Ins", cmd::EditPaste},
};
// clang-format on

}  // namespace

// Any language other than German gets the English bar.
std::span<const MenuBarPopup> menuBar(Language language) {
  if (language == Language::German) return kMenuDe;
  return kMenuEn;
}

int menuResource(Language language) { return language == Language::German ? 129 : 159; }

std::string_view menuText(Language language, int id) {
  // Id 0 marks separators and so never matches. For example, 32848 with German runs through the
  // whole bar and ends in the empty text, while with English it gives "Read Stop".
  for (const MenuBarPopup& popup : menuBar(language))
    for (const MenuBarItem& item : popup.items)
      if (id != 0 && item.id == id) return item.text;
  return {};
}

std::span<const int> toolBarButtons() { return kToolBar; }

std::span<const AcceleratorEntry> accelerators() { return kAccelerators; }

}  // namespace vq
