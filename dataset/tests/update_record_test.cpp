// deUpdateRecord: every post of a pending edit or insert first lets the controls put text that is
// typed but not yet in a field into it, before anything reaches the file; a refusal there stops
// the post. The independent reader checks the file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "data_source.h"
#include "exceptions.h"
#include "field.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

const std::string kTyped = "vom Editor";

// A control with text in its open editor: on deUpdateRecord it notes what the file held at that
// moment and sets NAME to its text, or refuses the text.
struct EditorControl : TDataLink {
  explicit EditorControl(TAdsTable& table) : table(table) {
    source.AddLink(this);
    source.SetDataSet(&table);
  }
  ~EditorControl() override { source.RemoveLink(this); }
  void DataEvent(TDataEvent event, const TField*) override {
    if (event != TDataEvent::deUpdateRecord) return;
    ++updates;
    fileAtUpdate = dbf_test::ReadFileBytes(path);
    if (refuse) throw EDatabaseError("vellamor: der Text wird nicht angenommen");
    table.FieldByName("NAME")->SetAsString(kTyped);
  }
  TAdsTable& table;
  std::string path;
  bool refuse = false;
  TDataSource source;
  int updates = 0;
  std::string fileAtUpdate;
};

struct UpdateCase {
  const char* name;
  std::vector<Op> begin;
  Op finish;
  int savedIn;  // the record (from 0) that holds the typed text afterwards; -1: none, no update
};

void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class UpdateRecordTest : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateRecordTest, TypedTextReachesTheFileWithThePost) {
  const UpdateCase& c = GetParam();
  TableFile file(PathTable(3));
  EditorControl control(file.table());
  control.path = file.path;
  const std::string before = dbf_test::ReadFileBytes(file.path);
  ASSERT_EQ(ApplyAll(file.table(), c.begin), "");
  ASSERT_EQ(ApplyAll(file.table(), {c.finish}), "");

  const bool updated = c.savedIn >= 0;
  EXPECT_EQ(control.updates, updated ? 1 : 0);
  if (updated) {
    EXPECT_EQ(control.fileAtUpdate, before) << "written before deUpdateRecord";
  }
  EXPECT_EQ(file.table().State(), TDataSetState::dsBrowse);
  const dbf_test::ReadTable after = file.Read();
  ASSERT_EQ(after.records.size(), c.savedIn == 3 ? 4u : 3u);
  for (int r = 0; r < static_cast<int>(after.records.size()); ++r) {
    const std::string name = after.records[r].fields[1];
    const std::string expected = r == c.savedIn ? kTyped
                                 : r == 3       ? ""
                                                : "name" + std::to_string(r + 1);
    EXPECT_EQ(name, expected + std::string(20 - expected.size(), ' ')) << "record " << r + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRecordTest,
    testing::Values(UpdateCase{"PostOfAnEdit", {Op::Edit}, Op::Post, 0},
                    // Unmodified until the control's text arrives: posted, not cancelled.
                    UpdateCase{"MoveLeavingAnEdit", {Op::Edit}, Op::Next, 0},
                    UpdateCase{"PostOfAnInsert", {Op::Insert}, Op::Post, 3},
                    UpdateCase{"PostAfterAFieldWasSet", {Op::Edit, Op::SetDatei}, Op::Post, 0},
                    UpdateCase{"Cancel", {Op::Edit}, Op::Cancel, -1},
                    UpdateCase{"PostWhileBrowsing", {}, Op::Post, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateRecord, ARefusedTextStopsThePostAndTheMoveWithNothingWritten) {
  TableFile file(PathTable(3));
  EditorControl control(file.table());
  control.path = file.path;
  control.refuse = true;
  const std::string before = dbf_test::ReadFileBytes(file.path);
  TAdsTable& table = file.table();
  table.Edit();
  table.FieldByName("datei")->SetAsString("D:\\neu");
  for (const Op op : {Op::Post, Op::Next}) {
    EXPECT_EQ(FailureOf([&] { Apply(table, op); }), "vellamor: der Text wird nicht angenommen")
        << NameOf(op);
    EXPECT_EQ(table.State(), TDataSetState::dsEdit) << NameOf(op);
    EXPECT_EQ(table.RecNo(), 1u) << NameOf(op);
  }
  EXPECT_EQ(dbf_test::ReadFileBytes(file.path), before);
  control.refuse = false;
  table.Post();
  EXPECT_EQ(file.Read().records[0].fields[1], kTyped + std::string(10, ' '));
}

}  // namespace
}  // namespace dataset_test
