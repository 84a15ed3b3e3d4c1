// ads_table_run.cpp - TAdsTable: the run lock that lets one run at a time work on a table.
#include "ads_table.h"
#include "ads_table_impl.h"

void TAdsTable::BeginRun() {
  CheckActive();
  CheckEngine(AdsLockRun(impl_->handle));
}

void TAdsTable::EndRun() {
  // Nothing to report: a lock that stays goes with the table's close at the latest.
  if (Active()) (void)AdsUnlockRun(impl_->handle);
}
