/*
 * Holds every catalogue text in one compile-time table, a German and English pair per row, and
 * answers lookups by turning a row number and a language into a position in that table. The static
 * lookup does the range check and the indexing, and the member lookup passes it the language the
 * object currently holds. That language is the only state: applyLanguage sets it, and both the
 * member lookup and the help file name read it afresh on each call. Before applyLanguage runs, an
 * object therefore answers in English. A row's place in the table is its number, so a text
 * inserted or removed in the middle would shift all later rows away from their names in Row.
 */
#include "core/Catalogue.h"

namespace vq {
namespace {

// Positions inside each pair of kRows, so their order must match the order in which the pairs are
// written: row 23 is {"Rot", "Red"}, with "Rot" at 0 and "Red" at 1. The enumeration is unscoped
// so that its values convert to an int index without a cast. They are kept apart from the values
// of Language, and columnOf maps one to the other, so renumbering Language cannot swap the
// columns. The table is sized by kCatalogueRows: a surplus row does not compile, but raising the
// count without adding a row leaves null pointers at the end, which the lookup would hand out
// instead of "".
enum Column { kGerman = 0, kEnglish = 1 };

// Rows in order, German then English. Blanks at the ends belong to the texts: callers append
// numbers and names. Misspellings are kept because users and documentation know them this way.
// clang-format off
constexpr const char* kRows[kCatalogueRows][2] = {
    /*   0 */ {"0 nicht erlaubt", "0 is invalid"},
    /*   1 */ {"Datenspeichergröße", "Datastorage memory space"},
    /*   2 */ {"Timer Initialisierungsfehler", "Error init timer"},
    /*   3 */ {"Kein Setzen der Bufferparameter\n für die serielle Schnittstelle",
               "No Settings of Cache\nParameter for Port\nError number : "},
    /*   4 */ {"Fehler beim Erzeugen vom Port Nr : ", "No Creation of Port\nError number : "},
    /*   5 */ {"Kein Setzen von RTS\nFehlernummer : ", "No Set of RTS\nError number : "},
    /*   6 */ {"Kein Setzen der Schnittstellenparameter\nFehlernummer :  ",
               "No Settings of Port\nError Nr : "},
    /*   7 */ {"Kein Setzen der Timingparamter\nFehlernr : ",
               "No Setting of Timing\nParameter for Port\nError Nr : "},
    /*   8 */ {"Keine Ausgabe ans DVM\nKanal / Interruptproblem\nFehlercode : ",
               "No Output to DMM\nChannel / Interrupt Problem\nError Nr :"},
    /*   9 */ {"Keine Eingaben vom DVM\nVerbindungsproblem\nFehlercode : ",
               "No Input from DMM\nConnection Problem\nError Nr : "},
    /*  10 */ {"Fehler beim Timerlöschen", "Kill Timer error"},
    /*  11 */ {"Kein File vorhanden", "No File        "},
    /*  12 */ {"Fehler beim Dateischließen", "Close failed"},
    /*  13 */ {"Velquor\nvon\nVelquor Team\n", "Velquor\nby\nVelquor Team\n"},
    /*  14 */ {"Updaterate ", "Updaterate "},
    /*  15 */ {"Keine Graphen mehr frei\n", "No Graphs left"},
    /*  16 */ {"Fehler in ON DRAW\n", "On Draw Some operation failed\n"},
    /*  17 */ {"Fehler in Datenauswertung", "On Datenauswertung Some operation failed\n"},
    /*  18 */ {"Rücksprunggröße", "Trace back"},
    /*  19 */ {"Abbrechen", "Abort"},
    /*  20 */ {"Kein Messgerät", "No Meter"},
    /*  21 */ {"Korrekturwert", "Offset Value"},
    /*  22 */ {"Farbe", "Color"},
    /*  23 */ {"Rot", "Red"},
    /*  24 */ {"Grün", "Green"},
    /*  25 */ {"Blau", "Blue"},
    /*  26 */ {"Gelb", "Yellow"},
    /*  27 */ {"Violett", "Pink"},
    /*  28 */ {"Schwarz", "Black"},
    /*  29 */ {"Cyan", "Cyan"},
    /*  30 */ {"Grau", "Grey"},
    /*  31 */ {"Eingabe des Zoom Faktors", "Zoom factor"},
    /*  32 */ {"Automatisch", "automatic"},
    /*  33 */ {"Skalierung Plus", "scale plus"},
    /*  34 */ {"Skalierung Minus", "scale minus"},
    /*  35 */ {"Skalierung Aktuell", "scale aktuell"},
    /*  36 */ {"Skalierung Kurve ", "scaling graph "},
    /*  37 */ {"Bei Kurve ", "At graph "},
    /*  38 */ {" ist\ndas ", "the \n"},
    /*  39 */ {". Messgerät nicht definiert!", ". meter is not defined"},
    /*  40 */ {"Ausgabefehler", "Output error"},
    /*  41 */ {"Inputfehler", "Input error"},
    /*  42 */ {"Schreibfehler", "Write error"},
    /*  43 */ {"kein", "no"},
    /*  44 */ {"Port ", "Port "},
    /*  45 */ {"Kein File", "No File"},
    /*  46 */ {"Datum", "Date"},
    /*  47 */ {"Keine Timerinitialisierung", "No Timer init"},
    /*  48 */ {"Fehler in Timerinterruptroutine", "Error in Timerinterruptroutine"},
    /*  49 */ {"Fehler in Auswerteroutine", "Error while decoding"},
    /*  50 */ {"Unbekannter Fehler 1", "Unknown error"},
    /*  51 */ {"Velquor von Velquor Team", "Velquor by Velquor Team"},
    /*  52 */ {"Zeitanzeige", "Time display"},
    /*  53 */ {"Digitalvoltmeter an\nSchnittstelle COM%d gefunden\n Typ ?",
               "Digitalvoltagemeter\n deteced at port %d\n Type?"},
    /*  54 */ {"Kein Digitalvoltmeter gefunden!\nWiederholung",
               "No Digitalvoltagemeter found\nRetry?"},
    /*  55 */ {"Teste ", "Trying "},
    /*  56 */ {"Starte Messvorgang", "Start measure"},
    /*  57 */ {"Keinen Graphen gefunden", "No graph found"},
    /*  58 */ {"Graph wurde gelöscht", "Graph deletet"},
    /*  59 */ {"Keine Graphen gefunden", "No Graphs found"},
    /*  60 */ {"Graphen ändern", "modify graph"},
    /*  61 */ {"Comport ändern", "modify comport"},
    /*  62 */ {"Graph löschen und Messung starten", "delete graph and start measurement"},
    /*  63 */ {"Startversuch abbrechen", "abort start"},
    /*  64 */ {"Für den Graphen %d fehlte die Definition eines Portes. Soll ich",
               "There are comports missing for graph %d. Shall I"},
    /*  65 */ {"Comport ändern", "modify comport"},
    /*  66 */ {"Graphen ändern", "modify graph"},
    /*  67 */ {"Comport löschen und Messung starten", "delete comport and start measurement"},
    /*  68 */ {"Startversúch abbrechen", "abort start"},
    /*  69 */ {"Ein Comport wird nicht benutzt. Soll ich",
               "There are comport %d without graph. Shall I"},
    /*  70 */ {"Fehlerabbruch", "Error detected abort"},
    /*  71 */ {"Ende der Messung", "Stop"},
    /*  72 */ {"%d Kurve (rot)", "%d graph (red)"},
    /*  73 */ {"%d Kurve (grün)", "%d graph (green)"},
    /*  74 */ {"%d Kurve (blau)", "%d graph (blue)"},
    /*  75 */ {"%d Kurve (gelb)", "%d graph (yellow)"},
    /*  76 */ {"%d Kurve (violett)", "%d graph (pink)"},
    /*  77 */ {"%d Kurve (schwarz)", "%d graph (black)"},
    /*  78 */ {"%d Kurve (cyan)", "%d graph (cyan)"},
    /*  79 */ {"%d Kurve (grau)", "%d graph (grey)"},
    /*  80 */ {"Bitte MIN/MAX oder Storage F3 Knöpfe drücken!",
               "Press MIN/MAX or Storage F3 Buttom to transfer data"},
    /*  81 */ {"Keine Daten!!! Starte trotzdem", "Got no data!!! Start anyway"},
    /*  82 */ {"Großtext", "Big Text"},
    /*  83 */ {"Test beendet", "Test finished"},
    /*  84 */ {"Kein Messgerät gefunden", "no meter found"},
    /*  85 */ {"Ich habe kein Messgerät gefunden\nSoll ich es nochmal versuchen?",
               "no meter found\nretry?"},
    /*  86 */ {"Ich habe keine Daten von COM%d bekommen\n"
               "Soll ich trotzdem anfangen oder abbrechen?",
               "There were no data from COM%d\nShall I continue or cancel?"},
    /*  87 */ {"Zeigerinstrument", "Panel Meter"},
    /*  88 */ {"Bargraph", "Bar Graph"},
    /*  89 */ {"X - Y  Anzeige", "X - Y  Display"},
    /*  90 */ {"X Achse", "X Axis"},
    /*  91 */ {"Y Achse", "Y Axis"},
    /*  92 */ {"Fest", "fixed"},
    /*  93 */ {"Kurve ", "Graph "},
    /*  94 */ {"Kurve +", "Graph +"},
    /*  95 */ {"Kurve -", "Graph -"},
    /*  96 */ {"Teilstück +", "Read next"},
    /*  97 */ {"Teilstück -", "Read before"},
    /*  98 */ {"Fileanfang erreicht", "Start of File reached"},
    /*  99 */ {"Fileende erreicht", "End of File reached"},
    /* 100 */ {"Bildschrim Nr. : %d", "Screen No : %d"},
    /* 101 */ {"", ""},
    /* 102 */ {"Velquor V 1.0\nvon\nVelquor Team", "Velquor V 1.0\nby\nVelquor Team"},
    /* 103 */ {"", ""},
    /* 104 */ {"Ungültiger Wert", "Invalid Value"},
    /* 105 */ {"File nicht vorhanden oder in Benutzung", "No file or file in use"},
    /* 106 */ {"X - Y Darstellung nur bei mindestens\nzwei Kurven !",
               "X - Y Display is only available\n with two graphes"},
    /* 107 */ {"Schließe Ports. Bitte Warten!", "I am closing ports. Please wait"},
    /* 108 */ {"", ""},
    /* 109 */ {"", ""},
    /* 110 */ {"Inputfehler\nPort : ", "Inputerror\nPort : "},
    /* 111 */ {"Ausgabefehler\nPort : ", "Output error\nPort : "},
    // 112 to 116: why a device could not be opened; {path}, {owner}, {group} and {mode} are
    // filled in.
    /* 112 */ {"Kein Zugriff auf {path} (Besitzer {owner}, Gruppe {group}, {mode}). Den Benutzer "
               "in die Gruppe \"{group}\" aufnehmen (sudo adduser $USER {group}) und neu "
               "anmelden.",
               "No access to {path} (owner {owner}, group {group}, {mode}). Add the user to the "
               "group \"{group}\" (sudo adduser $USER {group}), then log in again."},
    /* 113 */ {"Kein Zugriff auf {path} (Besitzer {owner}, Gruppe {group}, {mode}). Der Benutzer "
               "wurde nach dieser Anmeldung in die Gruppe \"{group}\" aufgenommen: neu anmelden.",
               "No access to {path} (owner {owner}, group {group}, {mode}). The user was added to "
               "the group \"{group}\" after this login: log in again."},
    /* 114 */ {"Kein Zugriff auf {path} (Besitzer {owner}, Gruppe {group}, {mode}): nur {owner} "
               "darf es benutzen. Einer Gruppe des Benutzers Lesen und Schreiben erlauben (eine "
               "udev-Regel mit GROUP=\"dialout\", MODE=\"0660\"; sofort: sudo chgrp dialout "
               "{path} und sudo chmod 660 {path}) und den Benutzer in diese Gruppe aufnehmen.",
               "No access to {path} (owner {owner}, group {group}, {mode}): only {owner} may use "
               "it. Let a group of the user read and write it (a udev rule with "
               "GROUP=\"dialout\", MODE=\"0660\"; at once: sudo chgrp dialout {path} and sudo "
               "chmod 660 {path}), then add the user to that group."},
    /* 115 */ {"Kein Zugriff auf {path} (Besitzer {owner}, Gruppe {group}, {mode}): seine Rechte "
               "verbieten sogar dem Besitzer Lesen und Schreiben. Erlauben: chmod u+rw {path}",
               "No access to {path} (owner {owner}, group {group}, {mode}): its mode forbids even "
               "its owner to read and write it. Allow it: chmod u+rw {path}"},
    /* 116 */ {"{path} ist keine serielle Schnittstelle.", "{path} is not a serial device."},
    // 117 to 122: what a serial device's system error means, shown after its number.
    /* 117 */ {"Das Gerät existiert nicht.", "The device does not exist."},
    /* 118 */ {"Kein Zugriff auf das Gerät. Den Benutzer in die Gruppe \"dialout\" aufnehmen "
               "(sudo adduser $USER dialout) und neu anmelden.",
               "No access to the device. Add the user to the group \"dialout\" (sudo adduser "
               "$USER dialout), then log in again."},
    /* 119 */ {"Das Gerät ist belegt: ein anderes Programm hält es offen.",
               "The device is busy: another program holds it open."},
    /* 120 */ {"Das ist keine serielle Schnittstelle.", "This is not a serial device."},
    /* 121 */ {"Das Gerät ist nicht angeschlossen.", "The device is not connected."},
    /* 122 */ {"Ein-/Ausgabefehler: das Gerät fehlt oder wurde getrennt.",
               "Input/output error: the device is not there or was disconnected."},
    // 123, 124: a played-back file whose numbers are not written as the language in use writes
    // them.
    /* 123 */ {"Die Datei hat Zahlen mit Dezimalpunkt (englisch): so gelesen.",
               "The file has numbers with a decimal point (English): read as such."},
    /* 124 */ {"Die Datei hat Zahlen mit Dezimalkomma (deutsch): so gelesen.",
               "The file has numbers with a decimal comma (German): read as such."},
    // 125 to 128: why a network path (tcp://HOST[:PORT]) could not be connected; {path} is
    // filled in.
    /* 125 */ {"{path}: dort antwortet nichts. Ist das Gerät eingeschaltet und der Port richtig "
               "(5025 bei SCPI)?",
               "{path}: nothing answers there. Is the instrument switched on, and is the port "
               "right (5025 for SCPI)?"},
    /* 126 */ {"{path} ist nicht rechtzeitig erreichbar: Adresse und Netz prüfen.",
               "{path} cannot be reached in time: check the address and the network."},
    /* 127 */ {"{path} ist keine Netzadresse: tcp://HOST oder tcp://HOST:PORT schreiben.",
               "{path} is no network address: write tcp://HOST or tcp://HOST:PORT."},
    /* 128 */ {"Der Rechner von {path} ist nicht bekannt.", "The host of {path} is not known."},
    // 129 to 131: a SCPI instrument; what it said follows, made printable.
    /* 129 */ {"Das Gerät meldet: ", "The instrument reports: "},
    /* 130 */ {"Die Antwort des Geräts ist keine Zahl: ", "The instrument's answer is no number: "},
    /* 131 */ {"Gerät: ", "Instrument: "},
};
// clang-format on

int columnOf(Language lang) { return lang == Language::German ? kGerman : kEnglish; }

}  // namespace

// Needs no Catalogue object and touches no changing state, so it can give a text in a language
// other than the current one and can be called from several threads at once. The result points to
// a string literal: it stays valid for the whole run, and the caller must neither free nor modify
// it. Placeholders such as %d or {path} come back unfilled, because the row is returned exactly as
// stored and filling it in is left to the caller.
const char* Catalogue::text(Language lang, Row row) {
  // Row has int as its fixed underlying type, so a value cast from any number is legal and may lie
  // outside the table. The index is therefore taken as a signed int and checked before use.
  const int index = rowIndex(row);
  // With 132 rows the valid indexes are 0 to 131, so Row::InstrumentIdentity (131) passes while
  // 132 and -1 give "". Without this check such a value would read outside kRows. The empty string
  // lets callers print or append the result without a null test, but it does not prove a bad row:
  // rows 101, 103, 108 and 109 are inside the table and hold empty texts too. Numbers without a
  // name in Row, such as 5 or 13, pass as well and return their stored text.
  if (index < 0 || index >= kCatalogueRows) return "";
  // The row is picked first, then the language within the pair. For Row::Fixed in German this
  // reads kRows[92][0], "Fest"; in English it reads kRows[92][1], "fixed". columnOf sends any
  // language other than German to column 1, so the second index stays within the pair even for a
  // language the table has no texts for.
  return kRows[index][columnOf(lang)];
}

// Reads language_ at the moment of the call and leaves the range check to the static overload. A
// pointer obtained before applyLanguage keeps pointing to the text in the former language, so code
// that should follow a switch has to ask again and not keep the pointer.
const char* Catalogue::text(Row row) const { return text(language_, row); }

// Only stores the choice: nothing is redrawn or announced, and the change shows at the next
// lookup. Because the value is reduced to German or English here, language() and currentLanguage()
// report the language whose texts are really returned, not an unsupported one that was asked for.
// language_ is a plain member without a lock, so this call must not overlap with reads of the same
// object on another thread.
void Catalogue::applyLanguage(Language lang) {
  // Anything but German falls back to English, as the catalogue has only these two columns.
  language_ = lang == Language::German ? Language::German : Language::English;
}

// Gives a bare file name without a directory and does not check that the file exists, so finding
// and opening it is up to the caller. Like the texts, the name is a literal that remains valid
// after a later language switch but does not follow it.
const char* Catalogue::helpFileName() const {
  // Uses the same split as columnOf, German or else English, so that the help and the texts stay
  // in one language. A further language would have to be added here as well as in columnOf,
  // applyLanguage and the table's columns.
  return language_ == Language::German ? "velquord.hlp" : "velquore.hlp";
}

}  // namespace vq
