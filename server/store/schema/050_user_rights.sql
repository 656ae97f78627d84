-- Rights beyond the function table: which departments' staff a user sees, which home-page
-- panels and which reports they get. A user stands for one employee.
CREATE UNIQUE INDEX users_emp ON users(emp_id);

CREATE TABLE user_departments (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    Dep_Id INTEGER NOT NULL REFERENCES departments(Dep_Id) ON DELETE CASCADE,
    PRIMARY KEY (user_id, Dep_Id)
);
CREATE INDEX user_departments_dep ON user_departments(Dep_Id);

-- Captions of the function groups in the rights tree; a group missing here is named after its
-- record view.
CREATE TABLE function_groups (
    grp INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    ord INTEGER NOT NULL DEFAULT 0
);
INSERT INTO function_groups(grp, name, ord) VALUES
    (8, '人事信息', 10), (83, '劳动合同', 20), (82, '人事异动', 30), (11, '离职管理', 40), (16, '复职管理', 50),
    (3, '日历设置', 60), (24, '班次设置', 70), (25, '班组设置', 80), (9, '手动排班', 90),
    (31, '请假', 100), (32, '调休', 110), (33, '加班', 120), (34, '出差', 130), (36, '休假', 140),
    (17, '打卡数据', 150), (42, '日考勤', 160), (50, '月考勤', 170),
    (69, '基础薪资', 180), (73, '薪资调整', 190), (70, '福利薪资', 200), (71, '计件薪资', 210), (72, '月报表', 220),
    (76, '宿舍信息', 230), (77, '入住记录', 240), (78, '搬离记录', 250), (80, '水电登记', 260), (81, '员工费用', 270),
    (58, '报表', 280);

-- Home-page panels. The layout columns travel to the client as they stand; Mod_Source names the
-- query behind the panel's rows, which lives in the server's code, never in this table.
CREATE TABLE home_modules (
    Mod_Id INTEGER PRIMARY KEY,
    Mod_Title TEXT NOT NULL,
    Mod_Source TEXT NOT NULL UNIQUE,
    Mod_Order INTEGER NOT NULL DEFAULT 0,
    Mod_Sides INTEGER NOT NULL DEFAULT 15,
    Mod_FontSize INTEGER NOT NULL DEFAULT 12,
    Mod_HeaderHeight INTEGER NOT NULL DEFAULT 30,
    Mod_RowHeight INTEGER NOT NULL DEFAULT 18,
    Mod_Colour INTEGER NOT NULL DEFAULT 15453630,
    Mod_Buttons INTEGER NOT NULL DEFAULT 11,
    Mod_Colour2 INTEGER NOT NULL DEFAULT 0,
    Mod_Field10 INTEGER NOT NULL DEFAULT 2,
    Mod_ShowZero INTEGER NOT NULL DEFAULT 0,
    Mod_Align INTEGER NOT NULL DEFAULT 1,
    Mod_Titles TEXT NOT NULL,
    Mod_Widths TEXT NOT NULL,
    Mod_Kinds TEXT NOT NULL,
    Mod_Flags TEXT NOT NULL
);
-- Colours are COLORREF (0x00BBGGRR): 15453630 = RGB(190,205,235).
INSERT INTO home_modules(Mod_Id, Mod_Title, Mod_Source, Mod_Order, Mod_Colour, Mod_Titles, Mod_Widths, Mod_Kinds, Mod_Flags) VALUES
    (1, '合同到期提醒(30天内)', 'contracts_ending', 10, 15453630,
        '部门,工号,姓名,合同开始,合同结束,剩余天数', '160,80,80,90,90,70', '1,0,0,0,0,0', '0,0,0,0,0,1'),
    (2, '试用期到期提醒(14天内)', 'probations_ending', 20, 14083790,
        '部门,工号,姓名,入职日期,试用期结束,剩余天数', '160,80,80,90,90,70', '1,0,0,0,0,0', '0,0,0,0,0,1'),
    (3, '本月生日', 'birthdays', 30, 13819875,
        '部门,工号,姓名,出生日期,年龄', '160,80,80,90,60', '1,0,0,0,0', '0,0,0,1,0'),
    (4, '未设置默认排班员工', 'no_schedule', 40, 14540253,
        '部门,工号,姓名,职位,入职日期', '160,80,80,100,90', '1,0,0,0,0', '0,0,0,0,0'),
    (5, '今日缺勤', 'absent_today', 50, 13421823,
        '部门,工号,姓名,类别|缺勤,时长|缺勤', '160,80,80,80,80', '1,0,0,0,0', '0,0,0,1,0'),
    (6, '待审核记录', 'awaiting_audit', 60, 15132390,
        '记录类别,待审核数量', '200,100', '0,0', '0,1');

CREATE TABLE user_home_modules (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    Mod_Id INTEGER NOT NULL REFERENCES home_modules(Mod_Id) ON DELETE CASCADE,
    PRIMARY KEY (user_id, Mod_Id)
);

-- The report tree of the rights dialog: folders and reports. A report's node carries its report
-- id (Rep_Id); folders have none. Node ids stay below 65536, since the wire carries 16 bits.
CREATE TABLE report_nodes (
    Node_Id INTEGER PRIMARY KEY CHECK (Node_Id BETWEEN 1 AND 65535),
    Name TEXT NOT NULL,
    ParentId INTEGER NOT NULL DEFAULT 0,
    Rep_Id INTEGER UNIQUE,
    Ord INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE user_report_rights (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    Node_Id INTEGER NOT NULL REFERENCES report_nodes(Node_Id) ON DELETE CASCADE,
    PRIMARY KEY (user_id, Node_Id)
);
