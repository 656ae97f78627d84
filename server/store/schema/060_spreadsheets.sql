-- Export templates: a named choice of a view's fields, kept in the order the user arranged
-- them (a ","-list of view field ids).
CREATE TABLE export_templates (
    Et_Id INTEGER PRIMARY KEY,
    ViewType INTEGER NOT NULL,
    Et_Name TEXT NOT NULL,
    Et_Fields TEXT NOT NULL,
    UNIQUE (ViewType, Et_Name)
);

-- Columns a workbook may fill when records are imported. Field is the name the client sends,
-- Target the column it lands in (DepShortname is resolved to a department id). DictId names a
-- dictionary whose texts are the only values allowed. SecondNo is the place of the field in the
-- import template the server offers.
CREATE TABLE import_fields (
    If_Id INTEGER PRIMARY KEY,
    ImportType INTEGER NOT NULL,
    Nullable INTEGER NOT NULL DEFAULT 1,
    SecondNo INTEGER NOT NULL DEFAULT 0,
    MaxLen INTEGER NOT NULL DEFAULT 0,
    DictId INTEGER NOT NULL DEFAULT 0,
    Field TEXT NOT NULL,
    Target TEXT NOT NULL,
    Caption TEXT NOT NULL,
    DataType TEXT NOT NULL,
    UNIQUE (ImportType, Field),
    UNIQUE (ImportType, Caption)
);

-- Lengths are bytes of the GBK text, the same limits the employee editor has.
INSERT INTO import_fields(ImportType, Nullable, SecondNo, MaxLen, DictId, Field, Target, Caption, DataType) VALUES
    (8, 0, 1, 12, 0, 'JobNum', 'Jobnum', '工号', 'varchar'),
    (8, 0, 2, 22, 0, 'EmpName', 'EmpName', '姓名', 'varchar'),
    (8, 0, 3, 25, 0, 'IDCard', 'IDCard', '身份证号', 'varchar'),
    (8, 0, 4, 62, 0, 'DepShortname', 'Dep_Id', '部门', 'varchar'),
    (8, 0, 5, 22, 12, 'SalaryType', 'SalaryType', '薪资类型', 'varchar'),
    (8, 1, 6, 10, 1, 'sex', 'sex', '性别', 'char'),
    (8, 1, 7, 12, 0, 'EntryDate', 'EntryDate', '入职日期', 'date'),
    (8, 1, 8, 12, 0, 'Birthday', 'Birthday', '出生日期', 'date'),
    (8, 1, 9, 32, 18, 'Position', 'Position', '职位', 'varchar'),
    (8, 1, 10, 15, 0, 'Phone', 'Phone', '联系电话', 'varchar'),
    (8, 1, 11, 22, 14, 'Education', 'Education', '学历', 'varchar'),
    (8, 1, 12, 22, 9, 'Nation', 'Nation', '民族', 'varchar'),
    (8, 1, 13, 22, 0, 'NativePlace', 'NativePlace', '籍贯', 'varchar'),
    (8, 1, 14, 10, 2, 'Matrimony', 'Matrimony', '婚姻状况', 'varchar'),
    (8, 1, 15, 10, 3, 'PoliticalStatus', 'PoliticalStatus', '政治面貌', 'varchar'),
    (8, 1, 16, 22, 11, 'JobType', 'JobType', '工种', 'varchar'),
    (8, 1, 17, 22, 0, 'EnglishName', 'EnglishName', '英文名', 'varchar'),
    (8, 1, 18, 22, 0, 'Email', 'Email', '电子邮箱', 'varchar'),
    (8, 1, 19, 25, 0, 'ICCard', 'ICCard', 'IC卡', 'varchar'),
    (8, 1, 20, 22, 0, 'SalaryCard', 'SalaryCard', '薪资卡号', 'varchar'),
    (8, 1, 21, 32, 17, 'bank', 'bank', '开户银行', 'varchar'),
    (8, 1, 22, 42, 0, 'School', 'School', '毕业学院', 'varchar'),
    (8, 1, 23, 42, 0, 'Major', 'Major', '专业', 'varchar'),
    (8, 1, 24, 62, 0, 'Address', 'Address', '现住地址', 'varchar'),
    (8, 1, 25, 0, 0, 'Height', 'Height', '身高', 'int'),
    (8, 1, 26, 0, 0, 'Weight', 'Weight', '体重', 'int'),
    (8, 1, 27, 258, 0, 'Remark1', 'Remark1', '备注1', 'varchar');

-- Every imported row is checked for an ID card number or a reserved job number already in use.
CREATE INDEX employees_idcard ON employees(IDCard);
CREATE INDEX release_positions_jobnum ON release_positions(Rel_Jobnum);
