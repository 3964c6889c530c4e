#pragma once
// The client log's rows, as the server writes them and the main window's list shows them: six
// cell texts each, in the order of the list's columns.
#include <array>
#include <string>
#include <vector>

namespace tv {

using ClientLogRow = std::array<std::string, 6>;
using ClientLogRows = std::vector<ClientLogRow>;

}  // namespace tv
