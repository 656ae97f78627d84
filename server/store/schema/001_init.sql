-- Accounts, the functions rights are granted on, and the organization.
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    pwd_hash TEXT NOT NULL,
    level INTEGER NOT NULL DEFAULT 0 CHECK (level IN (0, 1, 2)),
    emp_id INTEGER,
    enabled INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

-- Every rights-controlled function: (group, function) as the client passes them.
CREATE TABLE app_functions (
    grp INTEGER NOT NULL,
    fn INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (grp, fn)
);

CREATE TABLE user_rights (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    grp INTEGER NOT NULL,
    fn INTEGER NOT NULL,
    value INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (user_id, grp, fn),
    FOREIGN KEY (grp, fn) REFERENCES app_functions(grp, fn) ON DELETE CASCADE
);

CREATE TABLE departments (
    Dep_Id INTEGER PRIMARY KEY,
    Dep_Name TEXT NOT NULL,
    Dep_ParentId INTEGER NOT NULL DEFAULT 0,
    Dep_TopId INTEGER NOT NULL DEFAULT 0,
    Dep_Head TEXT,
    Dep_Order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX departments_parent ON departments(Dep_ParentId);

-- Server-wide settings (seed marker, counters); global HR parameters have their own table.
CREATE TABLE server_settings (
    name TEXT PRIMARY KEY,
    value TEXT
);
