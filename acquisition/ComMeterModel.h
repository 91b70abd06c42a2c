#pragma once
// The rules of ComMeterDialog: per port a column of radio buttons (no meter and
// every meter type of the table), each a group of its own whose member is 0 when chosen, kept
// exclusive per port here; the ports are independent. The model also carries each port's device
// path, so the dialog can show and edit it beside the meter type.
//
// A plain model: the Qt dialog binds to it, tests click it, ComMeter applies it.
// User-interface thread only.

#include <array>
#include <string>

#include "core/Catalogue.h"
#include "core/Tables.h"

namespace vq {

// Choice index = MeterType code: 0 none, 1 Metrix 3 1/2, ..., 5 GDM 705, 6 SCPI.
inline constexpr int kComMeterChoices = meter::Count;

namespace comdlg {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
// Control ids by port and choice.
inline constexpr int kRadio[kPortCount][kComMeterChoices] = {
    {1070, 1004, 1000, 1005, 1006, 1001, 1110},
    {1071, 1007, 1002, 1008, 1009, 1096, 1111},
    {1072, 1010, 1003, 1011, 1012, 1097, 1112},
    {1073, 1061, 1075, 1068, 1069, 1032, 1113},
};
}  // namespace comdlg

class ComMeterModel {
 public:
  // Each port's current meter type is chosen.
  ComMeterModel(const Catalogue& catalogue, const Tables& tables);

  // "Com 1" .. "Com 4".
  static std::string portLabel(int port);
  // Row::NoMeter for "none", the fixed meter names for the others.
  std::string choiceCaption(int choice) const;
  std::string cancelCaption() const;  // Row::Abort

  // A click on control `id`: its member becomes 0, the others of its port 1. Unknown ids do
  // nothing. Returns false for an unknown id.
  bool click(int id);
  void choose(int port, int choice);
  // 0 when chosen, 1 otherwise; -1 for an unknown id.
  int member(int id) const;
  int chosenType(int port) const;

  // The device path shown for a port ("" when the caller gave none).
  const std::string& devicePath(int port) const { return paths_[port]; }
  void setDevicePath(int port, std::string path) { paths_[port] = std::move(path); }

 private:
  const Catalogue& catalogue_;
  std::array<std::array<int, kComMeterChoices>, kPortCount> members_{};
  std::array<std::string, kPortCount> paths_;
};

}  // namespace vq
