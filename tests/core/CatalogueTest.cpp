#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Catalogue.h"

namespace vq {
namespace {

struct Row {
  int row;
  const char* german;
  const char* english;
};

// Rows whose blanks, line breaks or spelling callers depend on: numbers and names are appended
// to trailing blanks, and format rows are filled with %d.
const Row kRows[] = {
    {0, "0 nicht erlaubt", "0 is invalid"},
    {1, "Datenspeichergröße", "Datastorage memory space"},
    {3, "Kein Setzen der Bufferparameter\n für die serielle Schnittstelle",
     "No Settings of Cache\nParameter for Port\nError number : "},
    {6, "Kein Setzen der Schnittstellenparameter\nFehlernummer :  ",
     "No Settings of Port\nError Nr : "},
    {8, "Keine Ausgabe ans DVM\nKanal / Interruptproblem\nFehlercode : ",
     "No Output to DMM\nChannel / Interrupt Problem\nError Nr :"},
    {11, "Kein File vorhanden", "No File        "},
    {13, "Velquor\nvon\nVelquor Team\n", "Velquor\nby\nVelquor Team\n"},
    {14, "Updaterate ", "Updaterate "},
    {15, "Keine Graphen mehr frei\n", "No Graphs left"},
    {19, "Abbrechen", "Abort"},
    {23, "Rot", "Red"},
    {30, "Grau", "Grey"},
    {35, "Skalierung Aktuell", "scale aktuell"},
    {38, " ist\ndas ", "the \n"},
    {45, "Kein File", "No File"},
    {51, "Velquor von Velquor Team", "Velquor by Velquor Team"},
    {53, "Digitalvoltmeter an\nSchnittstelle COM%d gefunden\n Typ ?",
     "Digitalvoltagemeter\n deteced at port %d\n Type?"},
    {58, "Graph wurde gelöscht", "Graph deletet"},
    {63, "Startversuch abbrechen", "abort start"},
    {68, "Startversúch abbrechen", "abort start"},
    {80, "Bitte MIN/MAX oder Storage F3 Knöpfe drücken!",
     "Press MIN/MAX or Storage F3 Buttom to transfer data"},
    {86, "Ich habe keine Daten von COM%d bekommen\nSoll ich trotzdem anfangen oder abbrechen?",
     "There were no data from COM%d\nShall I continue or cancel?"},
    {89, "X - Y  Anzeige", "X - Y  Display"},
    {100, "Bildschrim Nr. : %d", "Screen No : %d"},
    {102, "Velquor V 1.0\nvon\nVelquor Team", "Velquor V 1.0\nby\nVelquor Team"},
    {106, "X - Y Darstellung nur bei mindestens\nzwei Kurven !",
     "X - Y Display is only available\n with two graphes"},
    {110, "Inputfehler\nPort : ", "Inputerror\nPort : "},
};

TEST(Catalogue, RowsKeepTheirBlanksLineBreaksAndSpelling) {
  for (const Row& r : kRows) {
    EXPECT_STREQ(Catalogue::text(Language::German, r.row), r.german) << "row " << r.row;
    EXPECT_STREQ(Catalogue::text(Language::English, r.row), r.english) << "row " << r.row;
  }
}

TEST(Catalogue, TextsAreUtf8) {
  EXPECT_STREQ(Catalogue::text(Language::German, 24), "Gr\xC3\xBCn");
  EXPECT_STREQ(Catalogue::text(Language::German, 82), "Gro\xC3\x9Ftext");
}

TEST(Catalogue, UnusedRowsAreEmptyAndEveryOtherRowHasText) {
  for (int row = 0; row < kCatalogueRows; ++row) {
    const bool unused = row == 101 || row == 103 || row == 108 || row == 109;
    for (Language lang : {Language::German, Language::English}) {
      const char* t = Catalogue::text(lang, row);
      ASSERT_NE(t, nullptr) << "row " << row;
      EXPECT_EQ(std::strlen(t) == 0, unused) << "row " << row;
    }
  }
}

TEST(Catalogue, RowsOutsideTheTableGiveEmptyText) {
  Catalogue catalogue;
  for (int row : {-1, kCatalogueRows, 1000, -2147483647 - 1}) {
    EXPECT_STREQ(catalogue.text(row), "") << row;
    EXPECT_STREQ(Catalogue::text(Language::German, row), "") << row;
  }
}

TEST(Catalogue, ApplyLanguageSwitchesTextsNumbersAndHelpFile) {
  Catalogue catalogue;
  EXPECT_EQ(catalogue.language(), Language::English);
  EXPECT_STREQ(catalogue.text(19), "Abort");

  catalogue.applyLanguage(Language::German);
  EXPECT_EQ(catalogue.language(), Language::German);
  EXPECT_EQ(catalogue.currentLanguage(), 0);
  EXPECT_STREQ(catalogue.text(19), "Abbrechen");
  EXPECT_STREQ(catalogue.text(45), "Kein File");
  EXPECT_STREQ(catalogue.helpFileName(), "velquord.hlp");

  catalogue.applyLanguage(Language::English);
  EXPECT_EQ(catalogue.language(), Language::English);
  EXPECT_EQ(catalogue.currentLanguage(), 1);
  EXPECT_STREQ(catalogue.text(19), "Abort");
  EXPECT_STREQ(catalogue.text(45), "No File");
  EXPECT_STREQ(catalogue.helpFileName(), "velquore.hlp");
}

}  // namespace
}  // namespace vq
