#include "access_editor/address_list.h"

#include <memory>
#include <mutex>

#include "access_editor/address_list_texts.h"
#include "shared/address_part_names.h"
#include "shared/ipv4.h"
#include "shared/numbered.h"
#include "shared/texts.h"

namespace tv {

namespace {

// "Bevor ein neues IP-Feld erstellt wird, müssen Sie das Vorherige ausfüllen!"
constexpr std::string_view kAddressRowStillEmpty =
    "Bevor ein neues IP-Feld erstellt wird, m\374ssen Sie das Vorherige ausf\374llen!";
// The info box: "Field <n>", and "IP-Adress is: <address>\nHostname is: <name>".
constexpr std::string_view kAddressInfoTitle = "Field ";
constexpr std::string_view kAddressInfoAddress = "IP-Adress is: ";
constexpr std::string_view kAddressInfoHostName = "\nHostname is: ";

// AddressListLock stays held during the lookup and while the box is open: the scroller and the
// handlers' list test wait meanwhile.
void ShowAddressInfo(Ui& ui, Network& network, const AddressRow& row, int number) {
  const std::uint32_t address = ui.AddressValue(row.addressField);
  const std::string name = network.ReverseLookup(address).value_or(std::string(texts::kUnknownHostName));
  const std::string title = std::string(kAddressInfoTitle) + std::to_string(number);
  const std::string text =
      std::string(kAddressInfoAddress) + DottedAddress(address) + std::string(kAddressInfoHostName) + name;
  ui.ShowMessage(title, text, MessageIcon::None, MessageButtons::Ok);
}

// What a screen reader calls row `number`'s controls: its field (and the field's parts), its info
// button and its remove button.
struct RowNames {
  AccessibleName field, info, remove;
};
[[nodiscard]] RowNames NamesOfRow(int number) {
  const std::string field = address_list_texts::RowFieldName(number);
  return {{field, AddressPartNames(field)},
          {address_list_texts::RowInfoName(number), {}},
          {address_list_texts::RowRemoveName(number), {}}};
}

// With AddressListLock held; `rows` counts the row itself.
void RemoveAddressRow(Ui& ui, AddressScrollState& scroll, AddressRow* row, int rows, int number) {
  AddressRow* const following = row->next;
  if (following) following->prev = row->prev;
  if (row->prev) row->prev->next = following;
  const int removedTop = ui.ControlTop(row->addressField);
  for (int control : {row->addressField, row->infoButton, row->removeButton}) ui.DestroyControl(control);
  if (AddressRowList.load() == row) AddressRowList.store(following);
  delete row;
  LayOutAfterRemoval(ui, scroll, following, rows - 1, removedTop);
  // The rows below move up one number, as their info boxes do.
  for (const AddressRow* below = following; below; below = below->next, ++number) {
    const RowNames names = NamesOfRow(number);
    ui.SetAccessibleName(below->addressField, names.field);
    ui.SetAccessibleName(below->infoButton, names.info);
    ui.SetAccessibleName(below->removeButton, names.remove);
  }
}

[[nodiscard]] int CreateRowControl(Ui& ui, ControlKind kind, Rect rect, std::shared_ptr<const Image> picture,
                                   AccessibleName name) {
  ControlPlan plan;
  plan.kind = kind;
  plan.number = kAutoNumber;
  plan.rect = rect;
  plan.picture = std::move(picture);
  plan.accessibleName = std::move(name);
  return ui.CreateControl(kAddressListPane, plan);
}

}  // namespace

void ScanAddressRows(Ui& ui, Network& network, AddressScrollState& scroll, int control) {
  std::lock_guard guard(AddressListLock());
  const int rows = CountAddressRows();
  int number = 1;
  for (AddressRow* row = AddressRowList.load(); row; row = row->next, ++number) {
    if (control == row->infoButton) ShowAddressInfo(ui, network, *row, number);
    if (control == row->removeButton) {
      RemoveAddressRow(ui, scroll, row, rows, number);
      break;
    }
  }
}

void AddAddressRow(Ui& ui, const ImageTable& images, AddressScrollState& scroll) {
  std::lock_guard guard(AddressListLock());
  int rows = 0;
  AddressRow* last = nullptr;
  for (AddressRow* row = AddressRowList.load(); row; row = row->next) {
    ++rows;
    last = row;
  }
  // Only the bottom row is tested; rows above it may have been emptied since.
  if (last && ui.AddressValue(last->addressField) == 0) {
    ui.ShowMessage(texts::kProgramTitle, kAddressRowStillEmpty, MessageIcon::Information, MessageButtons::Ok);
    return;
  }

  auto row = std::make_unique<AddressRow>();
  row->prev = last;
  const int top = last ? ui.ControlTop(last->addressField) + kAddressLineHeight : 0;
  RowNames names = NamesOfRow(rows + 1);
  row->addressField =
      CreateRowControl(ui, ControlKind::AddressField, {kAddressFieldX, top, kAddressFieldWidth, kAddressLineHeight},
                       nullptr, std::move(names.field));
  row->infoButton =
      CreateRowControl(ui, ControlKind::ImageButton, {kInfoButtonX, top, kRowButtonWidth, kAddressLineHeight},
                       images.Get(kInfoIconImage), std::move(names.info));
  row->removeButton =
      CreateRowControl(ui, ControlKind::ImageButton, {kRemoveButtonX, top, kRowButtonWidth, kAddressLineHeight},
                       images.Get(kRemoveIconImage), std::move(names.remove));
  if (!row->addressField || !row->infoButton || !row->removeButton) {
    // A row without all its controls could never be filled in or removed, and an empty bottom
    // row would refuse every later addition: leave the list as it was.
    for (int control : {row->addressField, row->infoButton, row->removeButton}) {
      if (control) ui.DestroyControl(control);
    }
    return;
  }
  LayOutAfterAddition(ui, scroll, *row, rows + 1);
  if (last) {
    last->next = row.release();
  } else {
    AddressRowList.store(row.release());
  }
}

void ShowRowIcons(Ui& ui, const ImageTable& images) {
  std::lock_guard guard(AddressListLock());
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
    ui.SetPicture(row->infoButton, images.Get(kInfoIconImage));
    ui.SetPicture(row->removeButton, images.Get(kRemoveIconImage));
  }
}

bool PutAddressInList(Ui& ui, const ImageTable& images, AddressScrollState& scroll, std::uint32_t address) {
  std::lock_guard guard(AddressListLock());
  const auto bottomRow = [&ui, address](bool& listed) {
    AddressRow* last = nullptr;
    for (AddressRow* row = AddressRowList.load(); row; row = row->next) {
      listed = listed || ui.AddressValue(row->addressField) == address;
      last = row;
    }
    return last;
  };
  bool listed = false;
  AddressRow* last = bottomRow(listed);
  if (listed) return true;
  if (!last || ui.AddressValue(last->addressField) != 0) {
    AddAddressRow(ui, images, scroll);
    last = bottomRow(listed);
    // The add rule leaves the list as it was when it cannot make the row's controls.
    if (!last || ui.AddressValue(last->addressField) != 0) return false;
  }
  ui.SetAddressValue(last->addressField, address);
  return true;
}

}  // namespace tv
