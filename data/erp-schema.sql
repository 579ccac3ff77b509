-- The ERP tables and columns the desk reads, in SQL that both SQLite (the
-- embedded demo company) and PostgreSQL (the integration test server) take.
-- Only what the desk's queries name is here; a real company has far more.

-- Business partners (customers and suppliers).
CREATE TABLE OCRD (
    CardCode  VARCHAR(15) PRIMARY KEY,
    CardName  VARCHAR(100),
    City      VARCHAR(100),
    MailCity  VARCHAR(100),
    Phone1    VARCHAR(20),
    Cellular  VARCHAR(50)
);

-- Contact persons; "Cellolar" is spelled as the ERP spells it.
CREATE TABLE OCPR (
    CntctCode INTEGER PRIMARY KEY,
    CardCode  VARCHAR(15),
    Name      VARCHAR(50),
    Tel1      VARCHAR(20),
    Cellolar  VARCHAR(50)
);

-- Shipping types: the carriers.
CREATE TABLE OSHP (
    TrnspCode SMALLINT PRIMARY KEY,
    TrnspName VARCHAR(40)
);

-- The six document headers share one shape. StampNum and TrackNo are texts
-- in the ERP; U_Boxes is a user field of the kind a company adds for parcels.
CREATE TABLE OINV (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
CREATE TABLE ORDR (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
CREATE TABLE OPOR (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
CREATE TABLE ODLN (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
CREATE TABLE ORPD (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
CREATE TABLE ORDN (
    DocEntry INTEGER PRIMARY KEY, DocNum INTEGER NOT NULL, DocDate DATE, DocDueDate DATE,
    CardCode VARCHAR(15), CardName VARCHAR(100), Ref1 VARCHAR(11), TrnspCode SMALLINT,
    NumAtCard VARCHAR(100), DocTotal NUMERIC(19,6), Address VARCHAR(254), Address2 VARCHAR(254),
    Comments VARCHAR(254), StampNum VARCHAR(16), TrackNo VARCHAR(30), CntctCode INTEGER, U_Boxes INTEGER
);
