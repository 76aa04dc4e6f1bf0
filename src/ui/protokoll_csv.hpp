#pragma once

#include "model/tarvok_test.hpp"
#include "ui/speicherzeit.hpp"

#include <string>
#include <string_view>

// The protocol's bytes, as a spreadsheet program with German settings opens
// them: UTF-8 that begins with a byte-order mark, ";" between the fields, a
// field in quotes only when it holds ";", a quote, CR or LF (its quotes
// doubled), and CR LF after every row. Nothing here touches a file.
namespace tarvok::csv {

inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
inline constexpr std::string_view ZEILENENDE = "\r\n";

// The header row, with its line end.
std::string kopfzeile();

// The row of a passed test, with its line end; the device number as given.
std::string datenzeile(const TARVOKTest& test, std::string_view geraetenummer, const Speicherzeit& zeit);

} // namespace tarvok::csv
