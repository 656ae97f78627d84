-- Who changed which record, what, and when. Rows are only ever added: triggers the store
-- installs on every table users keep data in write them in the transaction of the change, and
-- nothing changes or deletes them. Fields holds the changed fields as a JSON object of
-- name -> [old, new].
CREATE TABLE change_history (
    Chg_Id INTEGER PRIMARY KEY,
    Chg_Table TEXT NOT NULL,
    Chg_RecordId TEXT NOT NULL,
    Chg_UserId INTEGER NOT NULL DEFAULT 0,
    Chg_UserName TEXT NOT NULL DEFAULT '',
    Chg_Address TEXT NOT NULL DEFAULT '',
    Chg_Time TEXT NOT NULL,
    Chg_Kind TEXT NOT NULL,
    Chg_Fields TEXT NOT NULL DEFAULT '{}'
);
-- A record's history is read by its table and id; the full list by time.
CREATE INDEX change_history_record ON change_history(Chg_Table, Chg_RecordId);
CREATE INDEX change_history_time ON change_history(Chg_Time);
