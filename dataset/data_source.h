// data_source.h - TDataSource binds a data-aware control to a table and passes the table's events
// on to it. The control registers a TDataLink; the source forwards events only while Enabled.
#ifndef VELLAMOR_DATASET_DATA_SOURCE_H
#define VELLAMOR_DATASET_DATA_SOURCE_H

#include <vector>

class TAdsTable;
class TField;
enum class TDataSetState;

// What happened to the table. Events arrive after the change, on the thread that made it, except
// deUpdateRecord, which comes before one.
enum class TDataEvent {
  deActiveChanged,   // opened or closed: fields, row count and everything shown are new
  deDataSetChanged,  // rows may differ anywhere: refresh, a posted new record, a deletion,
                     // a change of the record count
  deRecordChanged,   // the current record's content changed (a field set, cancel, post);
                     // field names the one field set, or is null for the whole record
  deDataSetScroll,   // another record became current
  deUpdateState,     // State() changed (browse, edit, insert)
  deUpdateRecord,    // a pending edit or insert is about to be posted (Post, CheckBrowseMode):
                     // a control puts what was typed but is not yet in a field into it; what
                     // it raises (a refused text) raises from the post, and nothing is written
};

class TDataLink {
 public:
  virtual ~TDataLink() = default;
  virtual void DataEvent(TDataEvent event, const TField* field) = 0;
};

class TDataSource {
 public:
  TDataSource() = default;
  ~TDataSource();  // detaches from its table
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TAdsTable* DataSet() const { return dataSet_; }
  // Null detaches. The links are told deActiveChanged, since what they show is new.
  void SetDataSet(TAdsTable* table);

  bool AutoEdit = true;  // typing into a control puts the current record into edit mode
  bool Enabled = true;   // false: controls are told nothing and show nothing

  // The table's state, dsInactive without a table.
  TDataSetState State() const;
  // Puts the table into edit mode when AutoEdit is set and the table is browsing; nothing else.
  void Edit();

  void AddLink(TDataLink* link);  // not owned; must be removed before it dies
  void RemoveLink(TDataLink* link);

  // Called by the table.
  void Notify(TDataEvent event, const TField* field);

 private:
  TAdsTable* dataSet_ = nullptr;
  std::vector<TDataLink*> links_;
};

#endif
