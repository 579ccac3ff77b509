-- The demo company DEMO01: a small Israeli wholesaler as the desk sees it
-- through the ERP tables it reads. Loaded by the sqlite3 tool right after
-- erp-schema.sql into a fresh file.
--
-- Every value is derived from row numbers, so two builds give the same
-- company and a document named in the README or a test stays what it was.
-- The awkward cases a real company has (no ship-to address, a contact
-- without phones, a carrier without a name, a stamp field holding a word)
-- come from the same arithmetic, spread thinly among ordinary rows, because
-- the import has to survive them in the middle of an ordinary day.
--
-- Dates are 'yyyy-mm-dd' texts: that form compares correctly as text,
-- which is what the desk's "DocDate >= literal" relies on here.
-- Helper tables are TEMP, so they vanish with the build's connection and
-- the file holds only the ERP tables.

-- Carriers. Codes have gaps and are inserted out of order: the desk must
-- order by code itself and must not confuse a list position with a code.
INSERT INTO OSHP (TrnspCode, TrnspName) VALUES
    (1,  'דואר ישראל'),
    (2,  'שליחויות צ''יטה'),
    (5,  'UPS'),
    (3,  'DHL'),
    (8,  '  חברת הובלה מקומית  '),
    (11, '   '),
    (7,  'איסוף עצמי'),
    (12, 'FedEx');

CREATE TEMP TABLE city (i INTEGER PRIMARY KEY, name TEXT, area TEXT, zip INTEGER);
INSERT INTO city VALUES
    (0,  'תל אביב-יפו',          '03', 6100000),
    (1,  'חיפה',                 '04', 3100000),
    (2,  'ירושלים',              '02', 9100000),
    (3,  'באר שבע',              '08', 8400000),
    (4,  'ראשון לציון',          '03', 7500000),
    (5,  'פתח תקווה',            '03', 4900000),
    (6,  'נתניה',                '09', 4200000),
    (7,  'אשדוד',                '08', 7700000),
    (8,  'חולון',                '03', 5800000),
    (9,  'רמת גן',               '03', 5200000),
    (10, 'הרצליה',               '09', 4600000),
    (11, 'כפר סבא',              '09', 4400000),
    (12, 'רחובות',               '08', 7600000),
    (13, 'אילת',                 '08', 8800000),
    (14, 'נצרת',                 '04', 1600000),
    (15, 'עפולה',                '04', 1800000),
    (16, 'קריית שמונה',          '04', 1100000),
    (17, 'מודיעין-מכבים-רעות',   '08', 7170000);

CREATE TEMP TABLE street (i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO street VALUES
    (0, 'הרצל'), (1, 'ז''בוטינסקי'), (2, 'בן גוריון'), (3, 'שדרות רוטשילד'),
    (4, 'ויצמן'), (5, 'אלנבי'), (6, 'העצמאות'), (7, 'הנשיא'), (8, 'דרך השלום'),
    (9, 'יפו'), (10, 'המלאכה'), (11, 'התעשייה'), (12, 'הברזל'), (13, 'שדרות ירושלים');

CREATE TEMP TABLE firstname (i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO firstname VALUES
    (0, 'יוסי'), (1, 'מיכל'), (2, 'אבי'), (3, 'רונית'), (4, 'דני'), (5, 'שרה'),
    (6, 'משה'), (7, 'נועה'), (8, 'אורי'), (9, 'תמר'), (10, 'איתן'), (11, 'ליאת');

CREATE TEMP TABLE lastname (i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO lastname VALUES
    (0, 'כהן'), (1, 'לוי'), (2, 'מזרחי'), (3, 'פרץ'), (4, 'ביטון'), (5, 'אברהם'),
    (6, 'פרידמן'), (7, 'שפירא'), (8, 'דהן'), (9, 'אזולאי');

-- Business partners: n numbers them all, ki within their kind (C, S).
-- The names carry what breaks careless text handling: a double quote
-- (בע"מ), an ampersand, angle brackets, a comma, an apostrophe, Latin text.
CREATE TEMP TABLE bp (n INTEGER PRIMARY KEY, kind TEXT, ki INTEGER, name TEXT, city_i INTEGER);
INSERT INTO bp VALUES
    (1,  'C', 1,  'כהן ובניו בע"מ',                 0),
    (2,  'C', 2,  'לוי סחר ושיווק',                 1),
    (3,  'C', 3,  'מרכול השכונה',                   2),
    (4,  'C', 4,  'א.ב. אלקטרוניקה בע"מ',           3),
    (5,  'C', 5,  'אלקטרו & חשמל',                  4),
    (6,  'C', 6,  'מחשבים <פלוס>',                  5),
    (7,  'C', 7,  'פרץ, ביטון ושות''',              6),
    (8,  'C', 8,  'סופר דהן',                       7),
    (9,  'C', 9,  'הכל לבית ולגן',                  8),
    (10, 'C', 10, 'רשת פארם-טוב בע"מ',              9),
    (11, 'C', 11, 'משתלות העמק',                    15),
    (12, 'C', 12, 'צעצועי ענק',                     10),
    (13, 'C', 13, 'ספרי אור',                       11),
    (14, 'C', 14, 'קפה נמרוד',                      12),
    (15, 'C', 15, 'ים סוף ציוד ימי',                13),
    (16, 'C', 16, 'מסעדת אל-ביית',                  14),
    (17, 'C', 17, 'חומרי בניין הצפון',              16),
    (18, 'C', 18, 'פרחי מודיעין',                   17),
    (19, 'C', 19, 'דפוס "הקשת" בע"מ',               0),
    (20, 'C', 20, 'אופטיקה שפירא',                  1),
    (21, 'C', 21, 'מעדניית אזולאי',                 2),
    (22, 'C', 22, 'קליניקה ד"ר פרידמן',             3),
    (23, 'C', 23, 'הום סנטר דרום',                  7),
    (24, 'C', 24, 'גן ילדים "שמש"',                 8),
    (25, 'C', 25, 'טכנו-שירות 2000 בע"מ',           5),
    (26, 'C', 26, 'בית מרקחת אברהם',                6),
    (27, 'C', 27, 'נגריית יוסף ובניו',              12),
    (28, 'C', 28, 'מכון כושר אקטיב',                9),
    (29, 'C', 29, 'אחים גולן - יבוא ושיווק',        0),
    (30, 'C', 30, 'The Green Shop Ltd',             10),
    (31, 'C', 31, 'לקוח מזדמן',                     0),
    (32, 'C', 32, 'עיריית באר שבע - מחלקת רכש',     3),
    (33, 'S', 1,  'יבואני הצפון בע"מ',              1),
    (34, 'S', 2,  'מפעלי פלסטיק הנגב',              3),
    (35, 'S', 3,  'קרטוני אריזה בע"מ',              7),
    (36, 'S', 4,  'Global Parts Ltd',               0),
    (37, 'S', 5,  'נייר ומשרד א.ג.',                2),
    (38, 'S', 6,  'מחסני ציוד "אמין"',              8),
    (39, 'S', 7,  'תעשיות מתכת גליל',               14),
    (40, 'S', 8,  'הדפסות ושלטים ישיר',             4),
    (41, 'S', 9,  'חומרי ניקוי הדר',                11),
    (42, 'S', 10, 'מזרח ומערב אלקטרוניקה',          9);

-- MailCity wins over City in the import, so it is sometimes missing (NULL
-- or empty: the fallback), sometimes another town (a warehouse elsewhere).
INSERT INTO OCRD (CardCode, CardName, City, MailCity, Phone1, Cellular)
SELECT bp.kind || printf('%04d', bp.ki),
       bp.name,
       c.name,
       CASE WHEN bp.n % 5 = 0 THEN NULL
            WHEN bp.n % 5 = 2 THEN ''
            WHEN bp.n % 7 = 3 THEN (SELECT name FROM city WHERE i = (bp.city_i + 7) % 18)
            ELSE c.name END,
       CASE WHEN bp.n % 8 = 5 THEN NULL
            ELSE c.area || '-' || (5000000 + (bp.n * 48271) % 4000000) END,
       CASE WHEN bp.n % 4 = 2 THEN NULL
            ELSE substr('050052053054058', 1 + 3 * (bp.n % 5), 3) || '-' || (1000000 + (bp.n * 69621) % 9000000) END
FROM bp JOIN city c ON c.i = bp.city_i
ORDER BY bp.n;

-- Contacts: one for most partners, a second for every third, none for a
-- few. Empty and NULL phones are mixed in so the import must fall back to
-- the partner's own phones.
INSERT INTO OCPR (CntctCode, CardCode, Name, Tel1, Cellolar)
SELECT 100 + 2 * bp.n + j.j,
       bp.kind || printf('%04d', bp.ki),
       CASE WHEN bp.n = 32 AND j.j = 0 THEN 'הנהלת חשבונות'
            ELSE f.name || ' ' || l.name END,
       CASE WHEN (bp.n + j.j) % 4 = 1 THEN ''
            WHEN (bp.n + j.j) % 9 = 7 THEN NULL
            ELSE c.area || '-' || (6000000 + (bp.n * 7919 + j.j * 104729) % 3000000) END,
       CASE WHEN (bp.n + j.j) % 5 = 3 THEN ''
            WHEN (bp.n + j.j) % 7 = 6 THEN NULL
            ELSE substr('050052054058', 1 + 3 * ((bp.n + j.j) % 4), 3) || '-' || (2000000 + (bp.n * 15485863 + j.j * 7) % 7000000) END
FROM bp
JOIN (SELECT 0 AS j UNION ALL SELECT 1) j
JOIN city c ON c.i = bp.city_i
JOIN firstname f ON f.i = (bp.n * 5 + j.j * 7) % 12
JOIN lastname l ON l.i = (bp.n * 3 + j.j) % 10
WHERE bp.n % 6 <> 4 AND (j.j = 0 OR bp.n % 3 = 0)
ORDER BY bp.n, j.j;

-- The six document series. Numbers rise with dates, as a real series does,
-- so the highest number dated on or after a day is also the latest one.
-- salt keeps the series from repeating each other's patterns.
CREATE TEMP TABLE series (tbl TEXT PRIMARY KEY, cnt INTEGER, numbase INTEGER, kind TEXT, salt INTEGER, scale INTEGER);
INSERT INTO series VALUES
    ('OINV', 120, 10001, 'C', 0, 100),
    ('ORDR', 80,  20001, 'C', 3, 100),
    ('ODLN', 70,  30001, 'C', 5, 80),
    ('ORDN', 25,  40001, 'C', 7, 30),
    ('OPOR', 40,  50001, 'S', 11, 250),
    ('ORPD', 15,  60001, 'S', 13, 40);

-- Carrier shares: the post and the courier most days; the blank-named
-- carrier 11 now and then, as a badly kept table has it.
CREATE TEMP TABLE carrierpick (i INTEGER PRIMARY KEY, code INTEGER);
INSERT INTO carrierpick VALUES (0, 1), (1, 1), (2, 1), (3, 2), (4, 2), (5, 5), (6, 3), (7, 8), (8, 7), (9, 11);

CREATE TEMP TABLE remark (i INTEGER PRIMARY KEY, text TEXT);
INSERT INTO remark VALUES
    (0, 'לגבות בצ''ק'), (1, NULL), (2, 'מזומן בלבד'), (3, ''), (4, 'להתקשר לפני הגעה'),
    (5, NULL), (6, 'לגבות מזומן בעת המסירה'), (7, 'מסירה בשעות 08:00-16:00'), (8, NULL),
    (9, 'שולם בהעברה בנקאית - לא לגבות'), (10, 'צ''ק דחוי ל-30 יום'), (11, NULL),
    (12, 'לא לשלוח ביום שישי'), (13, '?'), (14, 'לגבות בצ''ק לפקודת החברה'), (15, NULL);

-- Walk-in buyers invoiced under the one-time customer C0031.
CREATE TEMP TABLE walkin (i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO walkin VALUES (0, 'דוד ישראלי'), (1, 'רחל אבוטבול'), (2, 'עומר חדד'), (3, 'יעל בן דוד');

CREATE TEMP TABLE doc AS
WITH RECURSIVE seq(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM seq WHERE k < 120),
base AS (
    SELECT s.tbl, s.numbase, s.salt, s.scale, q.k,
           -- Strictly rising day offsets 0..729 from 2024-12-01: a fixed
           -- step per document plus a jitter smaller than the step.
           (q.k - 1) * 730 / s.cnt + ((q.k * 37 + s.salt) % (730 / s.cnt)) AS off,
           (SELECT n FROM bp WHERE bp.kind = s.kind
                AND bp.ki = 1 + (q.k * 7 + s.salt * 3 + q.k / 5) % (SELECT count(*) FROM bp b2 WHERE b2.kind = s.kind)) AS n
    FROM series s JOIN seq q ON q.k <= s.cnt
),
dated AS (
    SELECT base.*, date('2024-12-01', '+' || off || ' days') AS d0 FROM base
),
d AS (
    SELECT dated.*,
           -- The office is closed on Saturday; such a day's paper is Friday's.
           CASE strftime('%w', d0) WHEN '6' THEN date(d0, '-1 day') ELSE d0 END AS docdate,
           (SELECT code FROM carrierpick WHERE i = (k * 7 + salt) % 10) AS carrier
    FROM dated
)
SELECT d.tbl, d.k, d.salt, d.scale, d.docdate, d.carrier,
       bp.n, bp.kind || printf('%04d', bp.ki) AS cardcode,
       CASE WHEN bp.n = 31 THEN (SELECT name FROM walkin WHERE i = d.k % 4) ELSE bp.name END AS cardname,
       c.name AS city, c.zip AS zip,
       COALESCE(NULLIF(o.MailCity, ''), c.name) AS shipcity
FROM d
JOIN bp ON bp.n = d.n
JOIN city c ON c.i = bp.city_i
JOIN OCRD o ON o.CardCode = bp.kind || printf('%04d', bp.ki);

CREATE TEMP TABLE docrow AS
SELECT d.tbl,
       d.k AS DocEntry,
       s.numbase + d.k - 1 AS DocNum,
       d.docdate AS DocDate,
       CASE WHEN d.k % 11 = 0 THEN NULL ELSE date(d.docdate, '+30 days') END AS DocDueDate,
       d.cardcode AS CardCode,
       d.cardname AS CardName,
       CASE WHEN d.k % 10 = 5 THEN ''
            WHEN d.k % 3 = 1 THEN CAST(s.numbase + d.k - 1 AS TEXT)
            WHEN d.k % 8 = 3 THEN 'ת-' || (1000 + d.k * 3)
            ELSE NULL END AS Ref1,
       CASE WHEN d.k % 17 = 0 THEN -1
            WHEN d.k % 13 = 0 THEN NULL
            ELSE d.carrier END AS TrnspCode,
       CASE WHEN d.k % 4 = 0 THEN 'PO-' || (4500000 + d.k * 17 + d.salt)
            WHEN d.k % 9 = 2 THEN 'הזמנה ' || (100 + d.k)
            WHEN d.k % 6 = 1 THEN ''
            ELSE NULL END AS NumAtCard,
       round((((d.k * 2654435761 + d.salt * 40503) % 1999000) + 1000) * d.scale / 10000.0, 2) AS DocTotal,
       -- Bill-to: the partner's own address; two lines, three for some.
       CASE WHEN d.k % 53 = 7 THEN NULL
            ELSE st.name || ' ' || ((d.n * 37) % 120 + 1) || char(13) || d.city || ' ' || (d.zip + (d.n * 331) % 99999)
                 || CASE WHEN d.n % 3 = 0 THEN char(13) || 'ישראל' ELSE '' END END AS Address,
       -- Ship-to: missing on a quarter of the documents (the import then
       -- takes the bill-to), empty on a few, else one of three shapes.
       CASE WHEN d.k % 4 = 1 THEN NULL
            WHEN d.k % 19 = 5 THEN ''
            WHEN d.k % 3 = 0 THEN st.name || ' ' || ((d.n * 37) % 120 + 1) || char(13) || d.city || ' ' || (d.zip + (d.n * 331) % 99999)
            WHEN d.k % 3 = 1 THEN 'אזור תעשייה, ' || st2.name || ' ' || (d.k % 60 + 1) || char(13) || d.shipcity
            ELSE st2.name || ' ' || (d.k % 90 + 1) || ', קומה ' || (d.k % 7 + 1) || char(13) || d.shipcity || char(13) || 'ישראל' END AS Address2,
       (SELECT text FROM remark WHERE i = (d.k * 3 + d.salt) % 16) AS Comments,
       -- The stamp field doubles as the parcel count in many companies:
       -- mostly a small number, sometimes empty, a word, or a fraction.
       CASE WHEN d.k % 9 = 0 THEN ''
            WHEN d.k % 23 = 0 THEN 'ללא'
            WHEN d.k % 31 = 0 THEN NULL
            WHEN d.k % 97 = 0 THEN '2.5'
            WHEN d.k % 37 = 0 THEN '12'
            ELSE substr('1111122346', 1 + (d.k * 7 + d.salt / 2) % 10, 1) END AS StampNum,
       CASE WHEN d.k % 5 = 2 THEN
                CASE d.carrier
                    WHEN 1 THEN 'RR' || printf('%09d', (d.k * 7919 + d.salt * 101) % 1000000000) || 'IL'
                    WHEN 5 THEN '1ZA8E' || printf('%013d', d.k * 104729 + d.salt)
                    WHEN 3 THEN 'JD0146' || printf('%08d', d.k * 7331 + d.salt)
                    ELSE 'TRK-' || printf('%07d', d.k * 977 + d.salt) END
            WHEN d.k % 11 = 4 THEN CAST(1 + d.k % 3 AS TEXT)
            ELSE NULL END AS TrackNo,
       -- Alternates between a partner's first and last contact (the same
       -- one when it has a single contact); NULL one time in six.
       CASE WHEN d.k % 6 = 0 THEN NULL
            WHEN d.k % 2 = 1 THEN (SELECT max(CntctCode) FROM OCPR WHERE OCPR.CardCode = d.cardcode)
            ELSE (SELECT min(CntctCode) FROM OCPR WHERE OCPR.CardCode = d.cardcode) END AS CntctCode,
       CASE WHEN d.k % 3 = 0 THEN 1 + (d.k / 3) % 4
            WHEN d.k % 7 = 1 THEN 1
            ELSE NULL END AS U_Boxes
FROM doc d
JOIN series s ON s.tbl = d.tbl
JOIN street st ON st.i = (d.n * 5) % 14
JOIN street st2 ON st2.i = (d.n + d.k) % 14;

INSERT INTO OINV (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'OINV' ORDER BY DocEntry;

INSERT INTO ORDR (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'ORDR' ORDER BY DocEntry;

INSERT INTO OPOR (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'OPOR' ORDER BY DocEntry;

INSERT INTO ODLN (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'ODLN' ORDER BY DocEntry;

INSERT INTO ORPD (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'ORPD' ORDER BY DocEntry;

INSERT INTO ORDN (DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
                  Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes)
SELECT DocEntry, DocNum, DocDate, DocDueDate, CardCode, CardName, Ref1, TrnspCode, NumAtCard, DocTotal,
       Address, Address2, Comments, StampNum, TrackNo, CntctCode, U_Boxes
FROM docrow WHERE tbl = 'ORDN' ORDER BY DocEntry;
