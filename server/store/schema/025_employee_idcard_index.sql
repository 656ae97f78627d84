-- Every employee save looks for another employee with the same ID card number.
CREATE INDEX IF NOT EXISTS employees_idcard ON employees(IDCard);
