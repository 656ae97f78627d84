-- Report data sources: the catalogue of database objects reports may read, their fields, and
-- named routines (stored SELECT texts with @parameters) that stand for procedures and functions.
CREATE TABLE report_routines (
    Rt_Id INTEGER PRIMARY KEY,
    Rt_Name TEXT NOT NULL UNIQUE,
    Rt_Kind TEXT NOT NULL CHECK (Rt_Kind IN ('procedure', 'function')),
    Rt_Desc TEXT NOT NULL DEFAULT '',
    Rt_Sql TEXT NOT NULL
);

CREATE TABLE report_routine_params (
    Prm_Id INTEGER PRIMARY KEY,
    Rt_Id INTEGER NOT NULL REFERENCES report_routines(Rt_Id) ON DELETE CASCADE,
    Prm_Name TEXT NOT NULL,
    Prm_Desc TEXT NOT NULL,
    Prm_Type TEXT NOT NULL DEFAULT '字符',
    Prm_Order INTEGER NOT NULL DEFAULT 0,
    UNIQUE (Rt_Id, Prm_Name)
);

CREATE TABLE report_sources (
    Ds_Id INTEGER PRIMARY KEY,
    Ds_Name TEXT NOT NULL UNIQUE,
    Ds_Type TEXT NOT NULL,
    Ds_Desc TEXT NOT NULL UNIQUE,
    Ds_System INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE report_source_fields (
    Fld_Id INTEGER PRIMARY KEY,
    Ds_Id INTEGER NOT NULL REFERENCES report_sources(Ds_Id) ON DELETE CASCADE,
    Fld_Name TEXT NOT NULL,
    Fld_Type TEXT NOT NULL,
    Fld_Desc TEXT NOT NULL,
    Fld_Order INTEGER NOT NULL DEFAULT 0,
    UNIQUE (Ds_Id, Fld_Name)
);

-- Templates. The header and the cells keep the record bytes the client sends, so a load gives
-- back exactly what was saved.
CREATE TABLE reports (
    Rep_Id INTEGER PRIMARY KEY,
    Rep_Name TEXT NOT NULL UNIQUE,
    Rep_Header BLOB NOT NULL,
    Rep_Paper INTEGER NOT NULL DEFAULT 4,
    Rep_Release INTEGER NOT NULL DEFAULT 0,
    Mod_Id INTEGER,
    Rep_Owner INTEGER,
    Rep_UpdatedAt TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE report_cells (
    Rep_Id INTEGER NOT NULL REFERENCES reports(Rep_Id) ON DELETE CASCADE,
    Cell_Ord INTEGER NOT NULL,
    Cell BLOB NOT NULL,
    PRIMARY KEY (Rep_Id, Cell_Ord)
);

CREATE TABLE report_params (
    Rep_Id INTEGER NOT NULL REFERENCES reports(Rep_Id) ON DELETE CASCADE,
    Prm_Ord INTEGER NOT NULL,
    Prm_Id INTEGER NOT NULL,
    Ds_Id INTEGER NOT NULL,
    Prm_Type TEXT NOT NULL,
    Prm_Name TEXT NOT NULL,
    Prm_Desc TEXT NOT NULL,
    Prm_ExtraA TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (Rep_Id, Prm_Ord)
);

CREATE TABLE report_used_sources (
    Rep_Id INTEGER NOT NULL REFERENCES reports(Rep_Id) ON DELETE CASCADE,
    Ds_Id INTEGER NOT NULL REFERENCES report_sources(Ds_Id) ON DELETE CASCADE,
    Use_Ord INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (Rep_Id, Ds_Id)
);

CREATE TABLE report_orders (
    Rep_Id INTEGER NOT NULL REFERENCES reports(Rep_Id) ON DELETE CASCADE,
    Ord_Ord INTEGER NOT NULL,
    Ord_Desc INTEGER NOT NULL DEFAULT 0,
    Ds_Id INTEGER NOT NULL,
    Fld_Id INTEGER NOT NULL,
    Fld_Name TEXT NOT NULL,
    Fld_Desc TEXT NOT NULL,
    PRIMARY KEY (Rep_Id, Ord_Ord)
);
