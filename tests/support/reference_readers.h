// Reference readers of the session table's data, written plainly and apart from the scan, so
// that tests and fuzz targets can hold the scan's fast paths against them.
#pragma once

#include "log_scan.h"

#include <QString>
#include <vector>

namespace pellomar::test {

// Every readable session line of one file, in file order, under the given log name.
// Throws LogStoreError when the file cannot be read.
std::vector<TableEntry> read_log_entries(const QString& path, const QString& log_name);

// Newest stop first; ties by log name, start, duration, each descending by code point.
void order_entries(std::vector<TableEntry>& entries);

} // namespace pellomar::test
