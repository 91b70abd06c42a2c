#pragma once
// The catalogue rows that the program shows, by what they say. The numbers are the rows' places
// in the stored catalogue and never change; a row that several places show has one name.

#include <cstdint>

namespace vq {

// Name, row number, and the English text the name stands for (in brief). The list makes both the
// enumeration and kNamedRows, so that a test can check every name against the table.
// clang-format off
#define VQ_CATALOGUE_ROWS(X)                                                    \
  X(ZeroInvalid, 0)               /* "0 is invalid" */                          \
  X(DataStorageSize, 1)           /* "Datastorage memory space" */              \
  X(TimerInitError, 2)            /* "Error init timer" */                      \
  X(NoCacheSettings, 3)           /* "No Settings of Cache Parameter..." */     \
  X(NoPortCreation, 4)            /* "No Creation of Port..." */                \
  X(NoPortSettings, 6)            /* "No Settings of Port..." */                \
  X(NoTimingSettings, 7)          /* "No Setting of Timing Parameter..." */     \
  X(NoOutputToMeter, 8)           /* "No Output to DMM..." */                   \
  X(NoInputFromMeter, 9)          /* "No Input from DMM..." */                  \
  X(KillTimerError, 10)           /* "Kill Timer error" */                      \
  X(NoFilePresent, 11)            /* "No File        " (Kein File vorhanden) */ \
  X(CloseFailed, 12)              /* "Close failed" */                          \
  X(UpdateRate, 14)               /* "Updaterate " */                           \
  X(NoGraphsLeft, 15)             /* "No Graphs left" */                        \
  X(TraceBack, 18)                /* "Trace back" */                            \
  X(Abort, 19)                    /* "Abort" */                                 \
  X(NoMeter, 20)                  /* "No Meter" */                              \
  X(OffsetValue, 21)              /* "Offset Value" */                          \
  X(Colour, 22)                   /* "Color" */                                 \
  X(Red, 23)                      /* the eight colour names */                  \
  X(Green, 24)                                                                  \
  X(Blue, 25)                                                                   \
  X(Yellow, 26)                                                                 \
  X(Violet, 27)                   /* "Pink" (Violett) */                        \
  X(Black, 28)                                                                  \
  X(Cyan, 29)                                                                   \
  X(Grey, 30)                                                                   \
  X(ZoomFactor, 31)               /* "Zoom factor" */                           \
  X(Automatic, 32)                /* "automatic" */                             \
  X(ScalePlus, 33)                /* "scale plus" */                            \
  X(ScaleMinus, 34)               /* "scale minus" */                           \
  X(ScaleCurrent, 35)             /* "scale aktuell" */                         \
  X(ScalingGraph, 36)             /* "scaling graph " */                        \
  X(AtGraph, 37)                  /* "At graph " */                             \
  X(IsThe, 38)                    /* " ist\ndas " */                            \
  X(MeterNotDefined, 39)          /* ". meter is not defined" */                \
  X(OutputError, 40)              /* "Output error" */                          \
  X(InputError, 41)               /* "Input error" */                           \
  X(WriteError, 42)               /* "Write error" */                           \
  X(NoWord, 43)                   /* "no" (kein) */                             \
  X(PortWord, 44)                 /* "Port " */                                 \
  X(NoFile, 45)                   /* "No File" */                               \
  X(Date, 46)                     /* "Date" */                                  \
  X(NoTimerInit, 47)              /* "No Timer init" */                         \
  X(UnknownError, 50)             /* "Unknown error" */                         \
  X(ProductByTeam, 51)            /* "Velquor by Velquor Team" */               \
  X(TimeDisplay, 52)              /* "Time display" */                          \
  X(MeterFoundWhichType, 53)      /* "Digitalvoltagemeter deteced at port %d" */\
  X(Trying, 55)                   /* "Trying " */                               \
  X(StartMeasure, 56)             /* "Start measure" */                         \
  X(NoGraphFound, 57)             /* "No graph found" */                        \
  X(GraphDeleted, 58)             /* "Graph deletet" */                         \
  X(GraphFormModifyGraph, 60)     /* a graph uses a port without a meter */     \
  X(GraphFormModifyComport, 61)                                                 \
  X(GraphFormDeleteGraph, 62)     /* "delete graph and start measurement" */    \
  X(GraphFormAbortStart, 63)                                                    \
  X(GraphFormQuestion, 64)        /* "There are comports missing for graph %d" */\
  X(PortFormModifyComport, 65)    /* a port with a meter feeds no graph */      \
  X(PortFormModifyGraph, 66)                                                    \
  X(PortFormDeleteComport, 67)    /* "delete comport and start measurement" */  \
  X(PortFormAbortStart, 68)                                                     \
  X(PortFormQuestion, 69)         /* "There are comport %d without graph" */    \
  X(ErrorAbort, 70)               /* "Error detected abort" */                  \
  X(MeasurementEnd, 71)           /* "Stop" (Ende der Messung) */               \
  X(GraphLabelRed, 72)            /* "%d graph (red)" ... "%d graph (grey)" */  \
  X(GraphLabelGreen, 73)                                                        \
  X(GraphLabelBlue, 74)                                                         \
  X(GraphLabelYellow, 75)                                                       \
  X(GraphLabelViolet, 76)                                                       \
  X(GraphLabelBlack, 77)                                                        \
  X(GraphLabelCyan, 78)                                                         \
  X(GraphLabelGrey, 79)                                                         \
  X(PressMinMaxOrStorage, 80)     /* "Press MIN/MAX or Storage F3 Buttom..." */ \
  X(BigText, 82)                  /* "Big Text" */                              \
  X(TestFinished, 83)             /* "Test finished" */                         \
  X(NoMeterFound, 84)             /* "no meter found" */                        \
  X(NoMeterFoundRetry, 85)        /* "no meter found\nretry?" */                \
  X(NoDataContinueOrCancel, 86)   /* "There were no data from COM%d..." */      \
  X(PanelMeter, 87)               /* "Panel Meter" */                           \
  X(BarGraph, 88)                 /* "Bar Graph" */                             \
  X(XYDisplay, 89)                /* "X - Y  Display" */                        \
  X(XAxis, 90)                    /* "X Axis" */                                \
  X(YAxis, 91)                    /* "Y Axis" */                                \
  X(Fixed, 92)                    /* "fixed" */                                 \
  X(GraphWord, 93)                /* "Graph " */                                \
  X(GraphPlus, 94)                /* "Graph +" */                               \
  X(GraphMinus, 95)               /* "Graph -" */                               \
  X(ReadNext, 96)                 /* "Read next" */                             \
  X(ReadBefore, 97)               /* "Read before" */                           \
  X(StartOfFile, 98)              /* "Start of File reached" */                 \
  X(EndOfFile, 99)                /* "End of File reached" */                   \
  X(ScreenNumber, 100)            /* "Screen No : %d" */                        \
  X(ProductVersionByTeam, 102)    /* "Velquor V 1.0\nby\nVelquor Team" */       \
  X(InvalidValue, 104)            /* "Invalid Value" */                         \
  X(NoFileOrInUse, 105)           /* "No file or file in use" */                \
  X(XYNeedsTwoGraphs, 106)        /* "X - Y Display is only available..." */    \
  X(ClosingPorts, 107)            /* "I am closing ports. Please wait" */       \
  X(InputErrorPort, 110)          /* "Inputerror\nPort : " */                   \
  X(OutputErrorPort, 111)         /* "Output error\nPort : " */                 \
  X(NoAccessJoinGroup, 112)       /* "No access to {path}... Add the user..." */\
  X(NoAccessLogInAgain, 113)      /* "...was added to the group...: log in" */  \
  X(NoAccessOwnerOnly, 114)       /* "...only {owner} may use it..." */         \
  X(NoAccessOwnMode, 115)         /* "...its mode forbids even its owner..." */ \
  X(NotASerialDevice, 116)        /* "{path} is not a serial device." */        \
  X(DeviceMissing, 117)           /* "The device does not exist." */            \
  X(DeviceAccessDenied, 118)      /* "No access to the device. Add the user..."*/\
  X(DeviceBusy, 119)              /* "The device is busy..." */                 \
  X(ThisIsNotASerialDevice, 120)  /* "This is not a serial device." */          \
  X(DeviceNotConnected, 121)      /* "The device is not connected." */          \
  X(DeviceInputOutputError, 122)  /* "Input/output error: the device..." */\
  X(FileNumbersWithPoint, 123)    /* "The file has numbers with a decimal point..." */\
  X(FileNumbersWithComma, 124)    /* "The file has numbers with a decimal comma..." */\
  X(NetworkRefused, 125)          /* "{path}: nothing answers there..." */      \
  X(NetworkUnreachable, 126)      /* "{path} cannot be reached in time..." */   \
  X(NetworkBadAddress, 127)       /* "{path} is no network address..." */       \
  X(NetworkUnknownHost, 128)      /* "The host of {path} is not known." */      \
  X(InstrumentReports, 129)       /* "The instrument reports: " */              \
  X(AnswerNoNumber, 130)          /* "The instrument's answer is no number: " */\
  X(InstrumentIdentity, 131)      /* "Instrument: " */
// clang-format on

#define VQ_CATALOGUE_ROW_ENUMERATOR(name, number) name = number,
enum class Row : int { VQ_CATALOGUE_ROWS(VQ_CATALOGUE_ROW_ENUMERATOR) };
#undef VQ_CATALOGUE_ROW_ENUMERATOR

struct NamedRow {
  Row row;
  const char* name;
};

#define VQ_CATALOGUE_ROW_ENTRY(name, number) {Row::name, #name},
inline constexpr NamedRow kNamedRows[] = {VQ_CATALOGUE_ROWS(VQ_CATALOGUE_ROW_ENTRY)};
#undef VQ_CATALOGUE_ROW_ENTRY
#undef VQ_CATALOGUE_ROWS

constexpr int rowIndex(Row row) { return static_cast<int>(row); }

}  // namespace vq
