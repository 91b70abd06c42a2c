/*
 * Checks the table of German and English texts that the program shows: exact wording for chosen
 * rows, and completeness and bounds for the whole table. The table tests read it through the
 * static lookup, which takes a language and a row and needs no object. Two tests build a
 * Catalogue, which holds a current language, and go through its one-argument lookup as well. No
 * test depends on another, as each object is local to its test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/Catalogue.h"

namespace vq {
namespace {

// A stored row by its number, for rows the program does not show and for the table's bounds.
constexpr Row row(int number) { return static_cast<Row>(number); }

// The name and both wordings of a row stand together, so a name that points at a neighbouring row
// fails in both languages, even where one text alone could pass.
struct Texts {
  Row row;
  const char* german;
  const char* english;
};

// Rows whose blanks, line breaks or spelling callers depend on: numbers and names are appended
// to trailing blanks, and format rows are filled with %d. Each name must stand for the row whose
// texts it claims.
const Texts kRows[] = {
    {Row::ZeroInvalid, "0 nicht erlaubt", "0 is invalid"},
    {Row::DataStorageSize, "Datenspeichergröße", "Datastorage memory space"},
    {Row::NoCacheSettings, "Kein Setzen der Bufferparameter\n für die serielle Schnittstelle",
     "No Settings of Cache\nParameter for Port\nError number : "},
    {Row::NoPortSettings, "Kein Setzen der Schnittstellenparameter\nFehlernummer :  ",
     "No Settings of Port\nError Nr : "},
    {Row::NoOutputToMeter, "Keine Ausgabe ans DVM\nKanal / Interruptproblem\nFehlercode : ",
     "No Output to DMM\nChannel / Interrupt Problem\nError Nr :"},
    {Row::NoFilePresent, "Kein File vorhanden", "No File        "},
    {row(13), "Velquor\nvon\nVelquor Team\n", "Velquor\nby\nVelquor Team\n"},
    {Row::UpdateRate, "Updaterate ", "Updaterate "},
    {Row::NoGraphsLeft, "Keine Graphen mehr frei\n", "No Graphs left"},
    {Row::Abort, "Abbrechen", "Abort"},
    {Row::Red, "Rot", "Red"},
    {Row::Grey, "Grau", "Grey"},
    {Row::ScaleCurrent, "Skalierung Aktuell", "scale aktuell"},
    {Row::IsThe, " ist\ndas ", "the \n"},
    {Row::NoFile, "Kein File", "No File"},
    {Row::ProductByTeam, "Velquor von Velquor Team", "Velquor by Velquor Team"},
    {Row::MeterFoundWhichType, "Digitalvoltmeter an\nSchnittstelle COM%d gefunden\n Typ ?",
     "Digitalvoltagemeter\n deteced at port %d\n Type?"},
    {Row::GraphDeleted, "Graph wurde gelöscht", "Graph deletet"},
    {Row::GraphFormAbortStart, "Startversuch abbrechen", "abort start"},
    {Row::PortFormAbortStart, "Startversúch abbrechen", "abort start"},
    {Row::PressMinMaxOrStorage, "Bitte MIN/MAX oder Storage F3 Knöpfe drücken!",
     "Press MIN/MAX or Storage F3 Buttom to transfer data"},
    {Row::NoDataContinueOrCancel,
     "Ich habe keine Daten von COM%d bekommen\nSoll ich trotzdem anfangen oder abbrechen?",
     "There were no data from COM%d\nShall I continue or cancel?"},
    {Row::XYDisplay, "X - Y  Anzeige", "X - Y  Display"},
    {Row::ScreenNumber, "Bildschrim Nr. : %d", "Screen No : %d"},
    {Row::ProductVersionByTeam, "Velquor V 1.0\nvon\nVelquor Team",
     "Velquor V 1.0\nby\nVelquor Team"},
    {Row::XYNeedsTwoGraphs, "X - Y Darstellung nur bei mindestens\nzwei Kurven !",
     "X - Y Display is only available\n with two graphes"},
    {Row::InputErrorPort, "Inputfehler\nPort : ", "Inputerror\nPort : "},
};

// Compares characters, not pointers. The checks do not stop at the first mismatch, so one run
// lists every row that differs; the printed index is the row's place in the table.
TEST(Catalogue, RowsKeepTheirBlanksLineBreaksAndSpelling) {
  for (const Texts& r : kRows) {
    EXPECT_STREQ(Catalogue::text(Language::German, r.row), r.german) << "row " << rowIndex(r.row);
    EXPECT_STREQ(Catalogue::text(Language::English, r.row), r.english) << "row " << rowIndex(r.row);
  }
}

// Walks the list of names, not the table, so a name added to that list is checked without a change
// here.
TEST(Catalogue, EveryNamedRowIsAStoredRowWithTextAndNoTwoNamesShareARow) {
  std::set<int> seen;
  for (const NamedRow& named : kNamedRows) {
    const int index = rowIndex(named.row);
    EXPECT_GE(index, 0) << named.name;
    EXPECT_LT(index, kCatalogueRows) << named.name;
    // The insert reports false when the index is in the set already, so the second of two names
    // for one row is the one printed.
    EXPECT_TRUE(seen.insert(index).second) << named.name << " shares row " << index;
    for (Language lang : {Language::German, Language::English})
      EXPECT_STRNE(Catalogue::text(lang, named.row), "") << named.name;
  }
}

// The bytes are written out, so this holds whatever encoding the compiler assumes for this source:
// C3 BC is ü and C3 9F is ß. Each escape ends at the next letter because n and t are no hex
// digits.
TEST(Catalogue, TextsAreUtf8) {
  EXPECT_STREQ(Catalogue::text(Language::German, Row::Green), "Gr\xC3\xBCn");
  EXPECT_STREQ(Catalogue::text(Language::German, Row::BigText), "Gro\xC3\x9Ftext");
}

// Works in both directions: text in one of the four unused rows fails, and so does an empty text
// in any other row. A row that comes into use must leave the list below.
TEST(Catalogue, UnusedRowsAreEmptyAndEveryOtherRowHasText) {
  for (int number = 0; number < kCatalogueRows; ++number) {
    const bool unused = number == 101 || number == 103 || number == 108 || number == 109;
    for (Language lang : {Language::German, Language::English}) {
      const char* t = Catalogue::text(lang, row(number));
      // Must stop the test here, since the strlen below would read through a null pointer.
      ASSERT_NE(t, nullptr) << "row " << number;
      EXPECT_EQ(std::strlen(t) == 0, unused) << "row " << number;
    }
  }
}

TEST(Catalogue, RowsOutsideTheTableGiveEmptyText) {
  Catalogue catalogue;
  // The last number is the smallest int. It is written as a subtraction because 2147483648 does
  // not fit an int, and the list needs one common type.
  for (int number : {-1, kCatalogueRows, 1000, -2147483647 - 1}) {
    EXPECT_STREQ(catalogue.text(row(number)), "") << number;
    EXPECT_STREQ(Catalogue::text(Language::German, row(number)), "") << number;
  }
}

// A new Catalogue is English already, so German comes first and English is then set again;
// otherwise the English half would pass even if applyLanguage did nothing.
TEST(Catalogue, ApplyLanguageSwitchesTextsNumbersAndHelpFile) {
  Catalogue catalogue;
  EXPECT_EQ(catalogue.language(), Language::English);
  EXPECT_STREQ(catalogue.text(Row::Abort), "Abort");

  catalogue.applyLanguage(Language::German);
  EXPECT_EQ(catalogue.language(), Language::German);
  // The language number is 0 for German and 1 for English.
  EXPECT_EQ(catalogue.currentLanguage(), 0);
  EXPECT_STREQ(catalogue.text(Row::Abort), "Abbrechen");
  EXPECT_STREQ(catalogue.text(Row::NoFile), "Kein File");
  EXPECT_STREQ(catalogue.helpFileName(), "velquord.hlp");

  catalogue.applyLanguage(Language::English);
  EXPECT_EQ(catalogue.language(), Language::English);
  EXPECT_EQ(catalogue.currentLanguage(), 1);
  EXPECT_STREQ(catalogue.text(Row::Abort), "Abort");
  EXPECT_STREQ(catalogue.text(Row::NoFile), "No File");
  EXPECT_STREQ(catalogue.helpFileName(), "velquore.hlp");
}

}  // namespace
}  // namespace vq
