/*
 * Wraps a section delegate and shifts each row index down by one, so row 0 of every non-empty
 * section is that section's header. Every call locks the weak delegate again. When the delegate is
 * gone the table sees one section with no rows; cells asked for anyway come from the empty reuse
 * identifier.
 */
#include "uikit/ZNTableViewSectionHeaderDecorater.h"

int64_t ZNTableViewSectionHeaderDecorater::numberOfSections(ui::TableView& table) {
  auto d = sectionDelegate();
  // With no delegate one section is reported, and numberOfRows reports it as empty.
  return d ? d->numberOfSections(table) : 1;
}

int64_t ZNTableViewSectionHeaderDecorater::numberOfRows(ui::TableView& table, int64_t section) {
  auto d = sectionDelegate();
  if (!d)
    return 0;
  const int64_t n = d->numberOfRows(table, section);
  // Only non-empty sections get a header row: 3 rows become 4, while 0 stays 0.
  return n > 0 ? n + 1 : n;
}

std::shared_ptr<ui::TableViewCell> ZNTableViewSectionHeaderDecorater::cellForRow(
    ui::TableView& table,
    ui::IndexPath indexPath) {
  auto d = sectionDelegate();
  if (!d)
    return table.dequeueReusableCell("ZNSectionHeaderEmpty", indexPath);
  if (indexPath.row == 0) {
    auto header =
        std::dynamic_pointer_cast<ui::TableViewCell>(d->viewForHeader(table, indexPath.section));
    // A header that is no cell cannot stand as a row; an empty cell keeps the table whole.
    return header ? header : table.dequeueReusableCell("ZNSectionHeaderEmpty", indexPath);
  }
  // Row 2 of section 1 asks the delegate for its row 1 of section 1.
  return d->cellForRow(table, {indexPath.section, indexPath.row - 1});
}

std::optional<double> ZNTableViewSectionHeaderDecorater::heightForRow(ui::TableView& table,
                                                                      ui::IndexPath indexPath) {
  auto d = sectionDelegate();
  if (!d)
    return std::nullopt;
  if (indexPath.row == 0)
    return d->heightForHeader(table, indexPath.section);
  return d->heightForRow(table, {indexPath.section, indexPath.row - 1});
}

base::Value ZNTableViewSectionHeaderDecorater::dataAtIndexPath(ui::IndexPath indexPath) {
  auto d = sectionDelegate();
  // Header rows carry no data object, and neither does any row once the delegate is gone.
  if (!d || indexPath.row == 0)
    return base::Value();
  return d->dataAtIndexPath({indexPath.section, indexPath.row - 1});
}
