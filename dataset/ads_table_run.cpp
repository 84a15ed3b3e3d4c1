// ads_table_run.cpp - TAdsTable: the run lock that lets one run at a time work on a table.
#include "ads_table.h"
#include "ads_table_impl.h"
#include "exceptions.h"

void TAdsTable::BeginRun() {
  CheckActive();
  const UNSIGNED32 code = AdsLockRun(impl_->handle);
  if (code == AE_LOCK_FAILED) RaiseError("Ein anderer Lauf bearbeitet diese Tabelle gerade.");
  CheckEngine(code);
}

void TAdsTable::EndRun() {
  // Nothing to report: a lock that stays goes with the table's close at the latest.
  if (Active()) (void)AdsUnlockRun(impl_->handle);
}
