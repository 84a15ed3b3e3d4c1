// Random access over a window of records (as the grid reads rows) and the events by which a
// data source follows the table.
#include <gtest/gtest.h>

#include "data_source.h"
#include "table_fixture.h"

namespace dataset_test {
namespace {

TEST(RandomAccess, ReadsAnyRowWithoutMovingTheCurrentRecord) {
  TableFile file(PathTable(1200));
  TAdsTable& table = file.table();
  const TField& name = *table.FieldByName("name");
  table.Next();
  table.Edit();
  // More rows than the window holds, forwards and back again.
  for (int recno = 1; recno <= 1200; recno += 3) {
    ASSERT_EQ(table.DisplayTextAt(recno, name), "name" + std::to_string(recno));
  }
  for (int recno = 1200; recno >= 1; recno -= 7) {
    ASSERT_EQ(table.DisplayTextAt(recno, name), "name" + std::to_string(recno));
  }
  EXPECT_EQ(table.DisplayTextAt(1201, name), "");
  EXPECT_EQ(table.RecNo(), 2u);
  EXPECT_EQ(table.State(), TDataSetState::dsEdit);

  // The engine's cursor was elsewhere; Post still writes record 2.
  table.FieldByName("datei")->SetAsString("D:\\Neu\\2.PDF");
  EXPECT_EQ(table.DisplayTextAt(2, *table.FieldByName("datei")), "D:\\Neu\\2.PDF");
  table.Post();
  const dbf_test::ReadTable read = file.Read();
  EXPECT_EQ(read.records[1].fields[0].substr(0, 13), "D:\\Neu\\2.PDF ");
  EXPECT_EQ(read.records[1198].fields[0].substr(0, 18), "C:\\Daten\\1199.PDF ");
  table.Next();
  EXPECT_EQ(table.FieldByName("name")->AsString(), "name3");
}

TEST(RandomAccess, ShowsThePendingNewRecordAndRefreshDropsWhatItBuffered) {
  TableFile file(PathTable(5));
  TAdsTable& table = file.table();
  const TField& name = *table.FieldByName("name");
  EXPECT_EQ(table.DisplayTextAt(4, name), "name4");  // now buffered

  TableSession other(file.dir.Path());
  other.table.SetRecNo(4);
  other.table.Edit();
  other.table.FieldByName("name")->SetAsString("geändert");
  other.table.Post();

  table.Refresh();
  EXPECT_EQ(table.DisplayTextAt(4, name), "geändert");
  table.Insert();
  table.FieldByName("name")->SetAsString("neu");
  EXPECT_EQ(table.RecNo(), 6u);
  EXPECT_EQ(table.DisplayTextAt(6, name), "neu");
  EXPECT_EQ(table.DisplayTextAt(5, name), "name5");
}

// Another program cuts the file: the rows that are gone read as empty while the grid paints, and
// the next operation that needs the current record reports it.
TEST(RandomAccess, RowsCutFromTheFileReadAsEmptyAndTheNextOperationFails) {
  TableFile file(PathTable(8));
  TAdsTable& table = file.table();
  table.SetRecNo(5);
  const std::string bytes = dbf_test::ReadFileBytes(file.path);
  const auto headerLength =
      static_cast<std::uint8_t>(bytes[8]) | static_cast<std::uint8_t>(bytes[9]) << 8;
  const auto recordLength =
      static_cast<std::uint8_t>(bytes[10]) | static_cast<std::uint8_t>(bytes[11]) << 8;
  dbf_test::WriteFileBytes(file.path, bytes.substr(0, headerLength + 3 * recordLength));

  const TField& name = *table.FieldByName("name");
  EXPECT_EQ(table.DisplayTextAt(3, name), "name3");
  EXPECT_EQ(table.DisplayTextAt(6, name), "");
  EXPECT_FALSE(table.IsDeletedAt(7));
  EXPECT_EQ(table.DisplayTextAt(5, name), "name5");  // the current record, as read
  const std::string failure = FailureOf([&] { table.Edit(); });
  EXPECT_EQ(failure.rfind("vellamor: ", 0), 0u) << failure;
  EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
}

// A control's link on a data source bound to an open table of three records.
struct Recorder : TDataLink {
  Recorder() {
    source.AddLink(this);
    source.SetDataSet(&file.table());
    events.clear();
  }
  ~Recorder() override { source.RemoveLink(this); }
  void DataEvent(TDataEvent event, const TField* field) override {
    events.push_back({event, field});
  }
  TableFile file{PathTable(3)};
  TDataSource source;
  std::vector<std::pair<TDataEvent, const TField*>> events;
};

using E = TDataEvent;
struct EventCase {
  Op op;
  std::vector<TDataEvent> events;
};

const EventCase kEventCases[] = {
    {Op::Close, {E::deActiveChanged}},
    {Op::Next, {E::deDataSetScroll}},
    {Op::Last, {E::deDataSetScroll}},
    {Op::Edit, {E::deUpdateState}},
    {Op::Insert, {E::deDataSetChanged, E::deUpdateState}},
    {Op::Refresh, {E::deDataSetChanged}},
    {Op::Delete, {E::deDataSetChanged}},
};

class Events : public testing::TestWithParam<EventCase> {};

TEST_P(Events, FollowEachChange) {
  Recorder recorder;
  Apply(recorder.file.table(), GetParam().op);
  std::vector<TDataEvent> seen;
  for (const auto& event : recorder.events) seen.push_back(event.first);
  EXPECT_EQ(seen, GetParam().events) << NameOf(GetParam().op);
}

INSTANTIATE_TEST_SUITE_P(Table, Events, testing::ValuesIn(kEventCases),
                         [](const auto& info) { return NameOf(info.param.op); });

TEST(Events, FieldSetPostAndTheSourceSettings) {
  Recorder recorder;
  TableFile& file = recorder.file;
  TDataSource& source = recorder.source;
  source.Edit();  // AutoEdit
  EXPECT_EQ(source.State(), TDataSetState::dsEdit);

  recorder.events.clear();
  TField* datei = file.table().FieldByName("datei");
  datei->SetAsString("x");
  file.table().Post();
  ASSERT_EQ(recorder.events.size(), 4u);
  EXPECT_EQ(recorder.events[0],
            std::make_pair(E::deRecordChanged, static_cast<const TField*>(datei)));
  EXPECT_EQ(recorder.events[1].first, E::deUpdateRecord);
  EXPECT_EQ(recorder.events[2].first, E::deUpdateState);
  EXPECT_EQ(recorder.events[3],
            std::make_pair(E::deRecordChanged, static_cast<const TField*>(nullptr)));

  source.Enabled = false;
  recorder.events.clear();
  file.table().Next();
  EXPECT_TRUE(recorder.events.empty());

  source.AutoEdit = false;
  source.Edit();
  EXPECT_EQ(source.State(), TDataSetState::dsBrowse);

  source.Enabled = true;
  file.session.reset();  // the table dies first: the source lets go of it
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
}

}  // namespace
}  // namespace dataset_test
