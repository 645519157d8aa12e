-- Billing database of the "Quendrinx" system as HARVOLN uses it.
--
-- Creates every table in the current database. @CHARSET@ is replaced by the
-- loader (CreateBillingDatabase in billing/RawDb.cpp) with the character set
-- of the tables, for example utf8mb4 or latin2.
--
-- Rules that the merge's statements rely on:
--  * Keys are signed INT; Umowy keys may be negative (transferred contracts).
--  * Userdb, Mac, UserFvPozycje, UserUwagi and Umowy are copied whole rows by
--    position ("insert into T.X select * from XZrodlo"), so their keys are
--    plain primary keys without AUTO_INCREMENT. Each of them has extra
--    columns (marked "never named by the tool") that must travel along.
--  * Pz, PzPozycje, Oplaty and Grupy get their keys from AUTO_INCREMENT.
--  * Columns that the merge's inserts leave out have defaults.
--  * UM_NUMER is a signed 32-bit INT: UM_NUMER + 2000000000 can overflow.
--  * INI.I_VALUE is text, so a non-numeric value can be stored.
-- The loader sends this file to the server as one multi-statement text.

CREATE TABLE Userdb (
  U_INDEX            INT            NOT NULL,
  U_NRKLIENTA        INT            NOT NULL DEFAULT 0,
  U_GRUPA10          INT            NOT NULL DEFAULT 0,
  U_SALDO            DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  U_SALDOZALEGLE     DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  U_NAZWISKO         VARCHAR(60)    NOT NULL DEFAULT '',
  U_IMIE             VARCHAR(40)    NOT NULL DEFAULT '',
  U_ADR_ULICA        VARCHAR(60)    NOT NULL DEFAULT '',
  U_ADR_NRDOMU       VARCHAR(10)    NOT NULL DEFAULT '',
  U_ADR_NRLOKALU     VARCHAR(10)    NOT NULL DEFAULT '',
  U_ADR_KOD          VARCHAR(6)     NOT NULL DEFAULT '',
  U_ADR_MIEJSCOWOSC  VARCHAR(60)    NOT NULL DEFAULT '',
  U_EMAIL            VARCHAR(80)    NULL DEFAULT NULL,      -- never named by the tool
  U_DATAPRZYLACZENIA DATE           NULL DEFAULT NULL,      -- never named by the tool
  PRIMARY KEY (U_INDEX),
  KEY Userdb_NrKlienta (U_NRKLIENTA)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE Mac (
  M_INDEX            INT            NOT NULL,
  M_INDEXUSER        INT            NOT NULL,
  M_MAC              VARCHAR(17)    NOT NULL DEFAULT '',    -- never named by the tool
  M_OPIS             VARCHAR(60)    NULL DEFAULT NULL,      -- never named by the tool
  PRIMARY KEY (M_INDEX),
  KEY Mac_User (M_INDEXUSER)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE UserFvPozycje (
  UFV_INDEX          INT            NOT NULL,
  UFV_INDEXUSER      INT            NOT NULL,
  UFV_NAZWA          VARCHAR(80)    NOT NULL DEFAULT '',    -- never named by the tool
  UFV_CENABRUTTO     DECIMAL(12,2)  NOT NULL DEFAULT 0.00,  -- never named by the tool
  PRIMARY KEY (UFV_INDEX),
  KEY UserFvPozycje_User (UFV_INDEXUSER)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE UserUwagi (
  UU_INDEX           INT            NOT NULL,
  UU_INDEXUSER       INT            NOT NULL,
  UU_TRESC           VARCHAR(250)   NOT NULL DEFAULT '',    -- never named by the tool
  UU_DATA            DATE           NULL DEFAULT NULL,      -- never named by the tool
  PRIMARY KEY (UU_INDEX),
  KEY UserUwagi_User (UU_INDEXUSER)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE Grupy (
  GR_INDEX           INT            NOT NULL AUTO_INCREMENT,
  GR_NAZWA           VARCHAR(60)    NOT NULL DEFAULT '',
  GR_OPERATORID      INT            NOT NULL DEFAULT 0,
  PRIMARY KEY (GR_INDEX)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE Umowy (
  UM_INDEX           INT            NOT NULL,
  UM_INDEXUSER       INT            NOT NULL,
  UM_DATAZAWARCIA    DATE           NULL DEFAULT NULL,
  UM_OPIS            VARCHAR(250)   NOT NULL DEFAULT '',
  UM_NUMER           INT            NOT NULL DEFAULT 0,
  UM_NUMERTXT        VARCHAR(60)    NOT NULL DEFAULT '',
  UM_INDEXSZABLON    INT            NOT NULL DEFAULT 0,
  UM_OKRESMIESIECY   INT            NULL DEFAULT NULL,      -- never named by the tool
  UM_TYP             VARCHAR(40)    NULL DEFAULT NULL,      -- never named by the tool
  PRIMARY KEY (UM_INDEX),
  KEY Umowy_User (UM_INDEXUSER)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE Pz (
  PZ_INDEX              INT            NOT NULL AUTO_INCREMENT,
  PZ_INDEXUSER          INT            NOT NULL,
  PZ_DATAWYSTAWIENIA    DATE           NULL DEFAULT NULL,
  PZ_DATAPLATNOSCI      DATE           NULL DEFAULT NULL,
  PZ_UWAGI              VARCHAR(250)   NOT NULL DEFAULT '',
  PZ_OPERATORID         INT            NOT NULL DEFAULT 0,
  PZ_FORMAPLATNOSCI     VARCHAR(30)    NOT NULL DEFAULT '',
  PZ_KWOTAWPLACONA      DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZ_KWOTADOZAPLATY     DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZ_KWOTAROZLICZONA    DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZ_KWOTADOROZLICZENIA DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZ_SUMABRUTTO         DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZ_NUMER              INT            NULL DEFAULT NULL,
  PZ_NUMERTXT           VARCHAR(30)    NULL DEFAULT NULL,
  PZ_NAZWISKO           VARCHAR(60)    NULL DEFAULT NULL,
  PZ_IMIE               VARCHAR(40)    NULL DEFAULT NULL,
  PZ_ADR_ULICA          VARCHAR(60)    NULL DEFAULT NULL,
  PZ_ADR_NRDOMU         VARCHAR(10)    NULL DEFAULT NULL,
  PZ_ADR_NRLOKALU       VARCHAR(10)    NULL DEFAULT NULL,
  PZ_ADR_KOD            VARCHAR(6)     NULL DEFAULT NULL,
  PZ_ADR_MIEJSCOWOSC    VARCHAR(60)    NULL DEFAULT NULL,
  PRIMARY KEY (PZ_INDEX),
  KEY Pz_User (PZ_INDEXUSER),
  KEY Pz_DataWystawienia (PZ_DATAWYSTAWIENIA)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE PzPozycje (
  PZP_INDEX          INT            NOT NULL AUTO_INCREMENT,
  PZP_INDEXPZ        INT            NOT NULL,
  PZP_NAZWAUSLUGI    VARCHAR(250)   NOT NULL DEFAULT '',
  PZP_ILOSC          DECIMAL(12,2)  NOT NULL DEFAULT 1.00,
  PZP_JEDNMIARY      VARCHAR(10)    NOT NULL DEFAULT '',
  PZP_SYMBOL         VARCHAR(20)    NOT NULL DEFAULT '',
  PZP_WARTOSCBRUTTO  DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PZP_CENABRUTTO     DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  PRIMARY KEY (PZP_INDEX),
  KEY PzPozycje_Pz (PZP_INDEXPZ)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE Oplaty (
  O_INDEX               INT            NOT NULL AUTO_INCREMENT,
  O_INDEXUSER           INT            NOT NULL,
  O_DATAWPLATY          DATE           NULL DEFAULT NULL,
  O_DATADODANIA         DATE           NULL DEFAULT NULL,
  O_UWAGI               VARCHAR(250)   NOT NULL DEFAULT '',
  O_OPERATORID          INT            NOT NULL DEFAULT 0,
  O_FORMAPLATNOSCI      VARCHAR(30)    NOT NULL DEFAULT '',
  O_KWOTA               DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  O_KWOTADOROZLICZENIA  DECIMAL(12,2)  NOT NULL DEFAULT 0.00,
  O_NUMER               INT            NULL DEFAULT NULL,
  O_NUMERTXT            VARCHAR(30)    NULL DEFAULT NULL,
  PRIMARY KEY (O_INDEX),
  KEY Oplaty_User (O_INDEXUSER),
  KEY Oplaty_DataDodania (O_DATADODANIA)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;

CREATE TABLE INI (
  I_IDENT            VARCHAR(60)    NOT NULL,
  I_OPERATOR         INT            NOT NULL DEFAULT 0,
  I_VALUE            VARCHAR(250)   NULL DEFAULT NULL,
  PRIMARY KEY (I_IDENT, I_OPERATOR)
) ENGINE=InnoDB DEFAULT CHARSET=@CHARSET@;
