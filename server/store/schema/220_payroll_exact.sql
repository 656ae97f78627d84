-- Reserved salary items are pay (0) or a deduction (1): net pay adds the one and subtracts the
-- other. Items keep counting as pay until someone says otherwise.
ALTER TABLE salary_reserved ADD COLUMN Kind INTEGER NOT NULL DEFAULT 0;

-- What the income-tax function was given and what it withheld in a month, so that later months
-- of the same year add them up (the cumulative method). Empty when no formula asked for tax.
ALTER TABLE salary_month ADD COLUMN Sam_TaxIncome REAL;
ALTER TABLE salary_month ADD COLUMN Sam_TaxSpecial REAL;
ALTER TABLE salary_month ADD COLUMN Sam_TaxWithheld REAL;

-- The tax threshold is what iit() withholds against; say so where it is set.
UPDATE ext_parameters SET Par_Remark = '薪资公式 iit() 每月扣除的免征额' WHERE Par_Key = 'payroll.tax_threshold';

-- No pay day, meter-reading day or company name on report headers was ever acted upon: settings
-- that do nothing are not offered.
DELETE FROM ext_parameters WHERE Par_Key IN ('payroll.pay_day', 'dormitory.meter_day', 'system.company_name');
