-- The demo server's company list ("sbo-common"), loaded after
-- common-schema.sql. Only DEMO01 has a company file beside it: the other two
-- stand for companies a server lists but a clerk cannot open, which the
-- logon window's connection test has to report rather than hide.
INSERT INTO SRGC (dbName, cmpName) VALUES
    ('DEMO01',   'חברת הדגמה בע"מ'),
    ('DEMO02',   'הדגמה - חברת בת בע"מ'),
    ('TRAINING', 'חברת הדרכה');
