#pragma once

#include "host/server/storage/database.h"

namespace Korvath::Testing {

/// Rewrites the transactions of a store that no server has open as the second layout kept them: numbered rows in the
/// order in which they were saved, without a key. Runs inside the caller's transaction.
void KeepTransactionsAsSecondLayout(Server::Database& database);

}  // namespace Korvath::Testing
