// DisableControls: while the controls are disabled, a walk over the records tells them nothing,
// not even deUpdateRecord at a post; the last EnableControls tells them what changed meanwhile:
// the records (deDataSetChanged), or the table itself when it was closed or opened
// (deActiveChanged).
#include <gtest/gtest.h>

#include <vector>

#include "data_source.h"
#include "field.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

TEST(DisabledControls, HearNothingUntilTheLastEnable) {
  TableFile file(PathTable(3));
  TAdsTable& table = file.table();
  EventLog log(table);
  table.DisableControls();
  table.DisableControls();
  table.Edit();
  table.FieldByName("NAME")->SetAsString("neu");
  table.Post();
  table.Next();
  table.Last();
  table.EnableControls();
  EXPECT_EQ(log.events, Events{}) << "the calls nest";
  table.EnableControls();
  EXPECT_EQ(log.events, Events{TDataEvent::deDataSetChanged});
  table.EnableControls();
  EXPECT_EQ(log.events.size(), 1u) << "an enable too many tells nothing";
  EXPECT_FALSE(table.ControlsDisabled());
}

TEST(DisabledControls, ATableClosedMeanwhileIsWhatTheEnableTells) {
  TableFile file(PathTable(3));
  TAdsTable& table = file.table();
  EventLog log(table);
  table.DisableControls();
  table.Close();
  table.EnableControls();
  EXPECT_EQ(log.events, Events{TDataEvent::deActiveChanged});
}

}  // namespace
}  // namespace dataset_test
