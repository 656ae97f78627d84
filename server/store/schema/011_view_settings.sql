-- What each record view shows and how. The SQL behind a field (Expr, CondExpr) and the tables a
-- view reads (FromSql) are the server's own and never come from a client; clients edit only the
-- display columns (caption, show, alignment, order, descending, width, decimals, rounding).
CREATE TABLE view_types (
    ViewType INTEGER PRIMARY KEY,
    Name TEXT NOT NULL,
    TableName TEXT NOT NULL,      -- deletes go here
    KeyColumn TEXT NOT NULL,      -- the column the row ids address
    KeyField TEXT NOT NULL,       -- the same as the client names it in conditions
    KeyExpr TEXT NOT NULL,        -- the row id as selected
    FromSql TEXT NOT NULL,        -- the table with its joins
    BaseFrom TEXT NOT NULL,       -- the table alone, enough to count and page on its own columns
    BaseAlias TEXT NOT NULL,
    HasEmployee INTEGER NOT NULL DEFAULT 1,
    AuditSteps INTEGER NOT NULL DEFAULT 0 CHECK (AuditSteps BETWEEN 0 AND 6),
    PageSize INTEGER NOT NULL DEFAULT 50 CHECK (PageSize BETWEEN 10 AND 1000)
);

CREATE TABLE view_fields (
    Vf_Id INTEGER PRIMARY KEY,
    ViewType INTEGER NOT NULL REFERENCES view_types(ViewType),
    Field TEXT NOT NULL,
    Alias TEXT NOT NULL DEFAULT '',
    Caption TEXT NOT NULL,
    Expr TEXT NOT NULL,
    CondExpr TEXT,                -- what conditions compare, when it differs from what is shown
    DataType TEXT NOT NULL CHECK (DataType IN ('text', 'int', 'real', 'date')),
    Show INTEGER NOT NULL DEFAULT 1,
    Align INTEGER NOT NULL DEFAULT 0 CHECK (Align BETWEEN 0 AND 2),
    Ord INTEGER NOT NULL DEFAULT 0,
    Descending INTEGER NOT NULL DEFAULT 0,
    Width INTEGER NOT NULL DEFAULT 100,
    Decimals INTEGER,
    Rounding INTEGER CHECK (Rounding BETWEEN 0 AND 2),
    ExtFieldId INTEGER,
    UNIQUE (ViewType, Field)
);
CREATE INDEX view_fields_type ON view_fields(ViewType, Ord);

-- The attribute filter. View type 8 holds the employee attributes every view offers.
CREATE TABLE filter_attributes (
    Fa_Id INTEGER PRIMARY KEY,
    ViewType INTEGER NOT NULL REFERENCES view_types(ViewType),
    GroupName TEXT NOT NULL,
    DataType TEXT NOT NULL CHECK (DataType IN ('string', 'combo', 'int', 'bit', 'ymd', 'ym')),
    DisplayName TEXT NOT NULL,
    Field TEXT NOT NULL,
    Ord INTEGER NOT NULL DEFAULT 0,
    Shown INTEGER NOT NULL DEFAULT 1,
    Choices TEXT,                 -- combo only: 'departments' or 'codes:<kind>'
    UNIQUE (ViewType, Field)
);

-- Done audit steps; a record's state is the set of its rows here.
CREATE TABLE record_audits (
    ViewType INTEGER NOT NULL,
    RecId INTEGER NOT NULL,
    Step INTEGER NOT NULL CHECK (Step BETWEEN 1 AND 6),
    UserId INTEGER NOT NULL,
    UserName TEXT NOT NULL,
    AuditedAt TEXT NOT NULL,
    PRIMARY KEY (ViewType, RecId, Step)
);

-- Fields of related tables that can be added to a view.
CREATE TABLE ext_sources (
    Src_Id INTEGER PRIMARY KEY,
    Src_Name TEXT NOT NULL,
    NeedsEmployee INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE ext_fields (
    Xf_Id INTEGER PRIMARY KEY,
    Src_Id INTEGER NOT NULL REFERENCES ext_sources(Src_Id),
    Field TEXT NOT NULL,
    Caption TEXT NOT NULL,
    Expr TEXT NOT NULL,
    DataType TEXT NOT NULL,
    UNIQUE (Src_Id, Field)
);

CREATE TABLE modules (
    Mod_Id INTEGER PRIMARY KEY,
    Mod_Name TEXT NOT NULL UNIQUE,
    Mod_Order INTEGER NOT NULL DEFAULT 0
);
