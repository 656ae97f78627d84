-- The highest number handed out so far in each bounded number space (shifts, groups, date
-- types, buildings, report nodes), so that a deleted record's number is not given again while
-- there is room above it. Until a table has a row here its highest record stands in.
CREATE TABLE code_marks (
    Code_Table TEXT PRIMARY KEY,
    Code_Last INTEGER NOT NULL
);
