-- The record tables behind the record views. Column names are the field names the client uses in
-- conditions and refresh keys. Records point at employees without cascading: an employee who
-- still has records cannot be deleted by accident.
CREATE TABLE schedules (
    Pai_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Pai_Year INTEGER NOT NULL,
    Pai_Month INTEGER NOT NULL,
    Pai_D1 INTEGER, Pai_D2 INTEGER, Pai_D3 INTEGER, Pai_D4 INTEGER, Pai_D5 INTEGER, Pai_D6 INTEGER,
    Pai_D7 INTEGER, Pai_D8 INTEGER, Pai_D9 INTEGER, Pai_D10 INTEGER, Pai_D11 INTEGER, Pai_D12 INTEGER,
    Pai_D13 INTEGER, Pai_D14 INTEGER, Pai_D15 INTEGER, Pai_D16 INTEGER, Pai_D17 INTEGER, Pai_D18 INTEGER,
    Pai_D19 INTEGER, Pai_D20 INTEGER, Pai_D21 INTEGER, Pai_D22 INTEGER, Pai_D23 INTEGER, Pai_D24 INTEGER,
    Pai_D25 INTEGER, Pai_D26 INTEGER, Pai_D27 INTEGER, Pai_D28 INTEGER, Pai_D29 INTEGER, Pai_D30 INTEGER,
    Pai_D31 INTEGER,
    UNIQUE (EmpId, Pai_Year, Pai_Month)
);

CREATE TABLE leave_applies (
    Lea_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Lea_Date TEXT NOT NULL,
    Lea_Type TEXT NOT NULL,
    Lea_Because TEXT,
    Lea_PositionJZ TEXT,
    Lea_Handover INTEGER NOT NULL DEFAULT 0,
    Lea_Credit INTEGER NOT NULL DEFAULT 0,
    Lea_Advance INTEGER NOT NULL DEFAULT 0,
    Lea_Remark TEXT,
    Lea_Evaluation TEXT
);
CREATE INDEX leave_applies_emp ON leave_applies(EmpId);

-- One reinstatement per resignation; the view and its refresh address it by the resignation.
CREATE TABLE release_positions (
    Rel_Id INTEGER PRIMARY KEY,
    Rel_LeaId INTEGER NOT NULL UNIQUE REFERENCES leave_applies(Lea_Id),
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Rel_Jobnum TEXT NOT NULL,
    Rel_Date TEXT NOT NULL,
    Rel_Position TEXT,
    Rel_DepId INTEGER,
    Rel_DepName TEXT,
    Rel_Remark TEXT
);

CREATE TABLE card_data (
    Card_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Card_Time TEXT NOT NULL,
    Card_Mark TEXT,
    Card_Machine TEXT
);
CREATE INDEX card_data_emp ON card_data(EmpId, Card_Time);

-- Code lists owned by the record views (absence kinds and the like): the record stores the code.
CREATE TABLE view_codes (
    Vc_Id INTEGER PRIMARY KEY,
    Vc_Kind TEXT NOT NULL,
    Vc_Name TEXT NOT NULL,
    Vc_Order INTEGER NOT NULL DEFAULT 0,
    UNIQUE (Vc_Kind, Vc_Name)
);

CREATE TABLE ask_for_leave (
    Afl_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Afl_Type INTEGER,
    Afl_Begin TEXT NOT NULL,
    Afl_End TEXT NOT NULL,
    Afl_Days INTEGER NOT NULL DEFAULT 0,
    Afl_Minutes INTEGER NOT NULL DEFAULT 0,
    Afl_Remark TEXT
);
CREATE INDEX ask_for_leave_emp ON ask_for_leave(EmpId);

CREATE TABLE recess (
    Rec_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Rec_Type INTEGER,
    Rec_Begin TEXT NOT NULL,
    Rec_End TEXT NOT NULL,
    Rec_Days INTEGER NOT NULL DEFAULT 0,
    Rec_Minutes INTEGER NOT NULL DEFAULT 0,
    Rec_Remark TEXT
);
CREATE INDEX recess_emp ON recess(EmpId);

CREATE TABLE overtime (
    Ove_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Ove_Type INTEGER,
    Ove_Begin TEXT NOT NULL,
    Ove_End TEXT NOT NULL,
    Ove_Days INTEGER NOT NULL DEFAULT 0,
    Ove_Minutes INTEGER NOT NULL DEFAULT 0,
    Ove_Remark TEXT
);
CREATE INDEX overtime_emp ON overtime(EmpId);

CREATE TABLE vacation (
    Vac_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Vac_Type INTEGER,
    Vac_Begin TEXT NOT NULL,
    Vac_End TEXT NOT NULL,
    Vac_Days INTEGER NOT NULL DEFAULT 0,
    Vac_Minutes INTEGER NOT NULL DEFAULT 0,
    Vac_Remark TEXT
);
CREATE INDEX vacation_emp ON vacation(EmpId);

CREATE TABLE evection (
    Eve_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Eve_Count INTEGER NOT NULL DEFAULT 1,
    Eve_Names TEXT,
    Eve_Days INTEGER NOT NULL DEFAULT 0,
    Eve_Minutes INTEGER NOT NULL DEFAULT 0,
    Eve_Advance INTEGER NOT NULL DEFAULT 0,
    Eve_Contact TEXT,
    Eve_Phone TEXT,
    Eve_Begin TEXT NOT NULL,
    Eve_End TEXT NOT NULL,
    Eve_From TEXT,
    Eve_To TEXT,
    Eve_Task TEXT,
    Eve_Purpose TEXT,
    Eve_Remark TEXT,
    Eve_Cost INTEGER,
    Eve_Appraise INTEGER,
    Eve_Completion TEXT,
    Eve_Route TEXT,
    Eve_LeaderEval TEXT,
    Eve_OtherEval TEXT
);
CREATE INDEX evection_emp ON evection(EmpId);

CREATE TABLE attendance (
    Att_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Att_Date TEXT NOT NULL,
    Att_Shift TEXT,
    Att_In TEXT,
    Att_Out TEXT,
    Att_WorkHours REAL,
    Att_Late INTEGER NOT NULL DEFAULT 0,
    Att_Early INTEGER NOT NULL DEFAULT 0,
    Att_Absent INTEGER NOT NULL DEFAULT 0,
    Att_Overtime REAL NOT NULL DEFAULT 0,
    Att_Leave REAL NOT NULL DEFAULT 0,
    Att_Remark TEXT
);
CREATE INDEX attendance_date ON attendance(Att_Date);
CREATE INDEX attendance_emp ON attendance(EmpId, Att_Date);

CREATE TABLE attendance_month (
    Atm_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Atm_Month TEXT NOT NULL,
    Atm_DaysDue REAL NOT NULL DEFAULT 0,
    Atm_DaysWorked REAL NOT NULL DEFAULT 0,
    Atm_Late INTEGER NOT NULL DEFAULT 0,
    Atm_Early INTEGER NOT NULL DEFAULT 0,
    Atm_Absent INTEGER NOT NULL DEFAULT 0,
    Atm_Overtime REAL NOT NULL DEFAULT 0,
    Atm_Leave REAL NOT NULL DEFAULT 0,
    UNIQUE (EmpId, Atm_Month)
);

CREATE TABLE salary_base (
    Sab_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL UNIQUE REFERENCES employees(EmpId),
    Sab_Base REAL NOT NULL DEFAULT 0, Sab_Meal REAL NOT NULL DEFAULT 0, Sab_Fuel REAL NOT NULL DEFAULT 0,
    Sab_Phone REAL NOT NULL DEFAULT 0, Sab_House REAL NOT NULL DEFAULT 0, Sab_Travel REAL NOT NULL DEFAULT 0,
    Sab_R1 REAL, Sab_R2 REAL, Sab_R3 REAL, Sab_R4 REAL, Sab_R5 REAL,
    Sab_R6 REAL, Sab_R7 REAL, Sab_R8 REAL, Sab_R9 REAL, Sab_R10 REAL
);

CREATE TABLE welfare (
    Wel_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Wel_Amount INTEGER NOT NULL DEFAULT 0,
    Wel_Month TEXT NOT NULL,
    Wel_Type TEXT,
    Wel_Remark TEXT
);
CREATE INDEX welfare_emp ON welfare(EmpId);

CREATE TABLE salary_piece (
    Sap_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Sap_Quantity REAL NOT NULL DEFAULT 0,
    Sap_Price REAL NOT NULL DEFAULT 0,
    Sap_Type TEXT,
    Sap_Date TEXT NOT NULL,
    Sap_Unit TEXT,
    Sap_Remark TEXT
);
CREATE INDEX salary_piece_emp ON salary_piece(EmpId);

CREATE TABLE salary_month (
    Sam_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Sam_Month TEXT NOT NULL,
    Sam_Base REAL NOT NULL DEFAULT 0,
    Sam_Allowance REAL NOT NULL DEFAULT 0,
    Sam_Overtime REAL NOT NULL DEFAULT 0,
    Sam_Piece REAL NOT NULL DEFAULT 0,
    Sam_Welfare REAL NOT NULL DEFAULT 0,
    Sam_Deduct REAL NOT NULL DEFAULT 0,
    Sam_Total REAL NOT NULL DEFAULT 0,
    UNIQUE (EmpId, Sam_Month)
);

CREATE TABLE salary_adjust (
    Sba_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Sba_Date TEXT NOT NULL,
    Sba_Base REAL NOT NULL DEFAULT 0, Sba_Meal REAL NOT NULL DEFAULT 0, Sba_Fuel REAL NOT NULL DEFAULT 0,
    Sba_Phone REAL NOT NULL DEFAULT 0, Sba_House REAL NOT NULL DEFAULT 0, Sba_Travel REAL NOT NULL DEFAULT 0,
    Sba_R1 REAL, Sba_R2 REAL, Sba_R3 REAL, Sba_R4 REAL, Sba_R5 REAL,
    Sba_R6 REAL, Sba_R7 REAL, Sba_R8 REAL, Sba_R9 REAL, Sba_R10 REAL,
    Sba_Remark TEXT
);
CREATE INDEX salary_adjust_emp ON salary_adjust(EmpId);

CREATE TABLE dorm_buildings (
    Dob_Id INTEGER PRIMARY KEY,
    Dob_Name TEXT NOT NULL UNIQUE,
    Dob_Address TEXT,
    Dob_Remark TEXT
);

CREATE TABLE dorm_rooms (
    Roo_Id INTEGER PRIMARY KEY,
    Dob_Id INTEGER NOT NULL REFERENCES dorm_buildings(Dob_Id),
    Roo_Floor INTEGER NOT NULL,
    Roo_No TEXT NOT NULL,
    Roo_Type TEXT,
    Roo_Capacity INTEGER NOT NULL DEFAULT 4,
    Roo_Area INTEGER,
    Roo_Aircon INTEGER NOT NULL DEFAULT 0,
    Roo_Fans INTEGER NOT NULL DEFAULT 0,
    Roo_Heaters INTEGER NOT NULL DEFAULT 0,
    Roo_ElecPrice REAL,
    Roo_WaterPrice REAL,
    Roo_HotPrice REAL,
    Roo_Fee REAL,
    Roo_Remark TEXT,
    UNIQUE (Dob_Id, Roo_No)
);

CREATE TABLE dorm_putin (
    Dpi_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Roo_Id INTEGER NOT NULL REFERENCES dorm_rooms(Roo_Id),
    Dpi_Date TEXT NOT NULL,
    Dpi_Remark TEXT
);
CREATE INDEX dorm_putin_room ON dorm_putin(Roo_Id);

-- A move-out closes one move-in; the view addresses it by that move-in.
CREATE TABLE dorm_putout (
    Dpt_Id INTEGER PRIMARY KEY,
    Dpt_DpiId INTEGER NOT NULL UNIQUE REFERENCES dorm_putin(Dpi_Id),
    Dpt_Date TEXT NOT NULL,
    Dpt_Remark TEXT
);

CREATE TABLE dorm_meters (
    Wem_Id INTEGER PRIMARY KEY,
    Roo_Id INTEGER NOT NULL REFERENCES dorm_rooms(Roo_Id),
    Wem_Month TEXT NOT NULL,
    Wem_WaterPrev REAL NOT NULL DEFAULT 0,
    Wem_Water REAL NOT NULL DEFAULT 0,
    Wem_ElecPrev REAL NOT NULL DEFAULT 0,
    Wem_Elec REAL NOT NULL DEFAULT 0,
    Wem_HotPrev REAL NOT NULL DEFAULT 0,
    Wem_Hot REAL NOT NULL DEFAULT 0,
    UNIQUE (Roo_Id, Wem_Month)
);

CREATE TABLE dorm_costs (
    Wec_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Roo_Id INTEGER NOT NULL REFERENCES dorm_rooms(Roo_Id),
    Wec_Month TEXT NOT NULL,
    Wec_Water REAL NOT NULL DEFAULT 0,
    Wec_Elec REAL NOT NULL DEFAULT 0,
    Wec_Hot REAL NOT NULL DEFAULT 0,
    Wec_Room REAL NOT NULL DEFAULT 0,
    Wec_Total REAL NOT NULL DEFAULT 0
);
CREATE INDEX dorm_costs_emp ON dorm_costs(EmpId);

CREATE TABLE person_changes (
    Pec_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    Pec_Date TEXT NOT NULL,
    Pec_Type TEXT NOT NULL,
    Pec_DepOld INTEGER,
    Pec_DepNew INTEGER,
    Pec_PositionOld TEXT,
    Pec_PositionNew TEXT,
    Pec_Remark TEXT
);
CREATE INDEX person_changes_emp ON person_changes(EmpId);

CREATE TABLE compacts (
    com_Id INTEGER PRIMARY KEY,
    EmpId INTEGER NOT NULL REFERENCES employees(EmpId),
    com_Years INTEGER NOT NULL DEFAULT 0,
    com_Months INTEGER NOT NULL DEFAULT 0,
    com_Probation INTEGER NOT NULL DEFAULT 0,
    com_ProbMonths INTEGER NOT NULL DEFAULT 0,
    com_ProbDays INTEGER NOT NULL DEFAULT 0,
    com_Begin TEXT NOT NULL,
    com_End TEXT NOT NULL,
    com_ProbEnd TEXT,
    com_Remark TEXT
);
CREATE INDEX compacts_emp ON compacts(EmpId);
