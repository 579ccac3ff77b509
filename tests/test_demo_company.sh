#!/bin/sh
# Checks the built demo company files against what the desk and its tests
# rely on: the shapes of the data, the awkward cases that must be present,
# and that the desk's own import queries run on the SQLite file.
#
# usage: test_demo_company.sh SQLITE3 DEMO_DIR DATA_SOURCE_DIR

SQLITE3=$1
DEMO=$2
SRC=$3
DB=$DEMO/DEMO01.sqlite
COMMON=$DEMO/sbo-common.sqlite
failures=0
checks=0

q() { "$SQLITE3" -bail -batch -noheader -list "$1" "$2"; }

fail() {
    failures=$((failures + 1))
    printf 'FAIL %s\n' "$1"
    [ -n "$2" ] && printf '     %s\n' "$2"
}

# expect NAME EXPECTED SQL [DB]
expect() {
    checks=$((checks + 1))
    got=$(q "${4:-$DB}" "$3" 2>&1)
    [ "$got" = "$2" ] || fail "$1" "expected [$2], got [$got]"
}

# expect_range NAME LOW HIGH SQL: an integer answer within LOW..HIGH.
expect_range() {
    checks=$((checks + 1))
    got=$(q "$DB" "$4" 2>&1)
    case $got in
        ''|*[!0-9]*) fail "$1" "not a count: [$got]"; return ;;
    esac
    [ "$got" -ge "$2" ] && [ "$got" -le "$3" ] || fail "$1" "$got not within $2..$3"
}

# none NAME SQL: the query counts offending rows, which must be none.
none() { expect "$1" 0 "$2"; }

# some NAME SQL: the query counts rows of a case the data must contain.
some() { expect_range "$1" 1 1000000 "$2"; }

for f in "$DB" "$COMMON"; do
    [ -s "$f" ] || { echo "FAIL missing demo file $f (build the target demo_company)"; exit 1; }
    [ -e "$f.tmp" ] && fail "a temporary build file was left beside $f"
    expect "integrity of $f" ok "PRAGMA integrity_check;" "$f"
    expect "encoding of $f" UTF-8 "PRAGMA encoding;" "$f"
done

DOCS="OINV ORDR OPOR ODLN ORPD ORDN"
SALES="OINV ORDR ODLN ORDN"
PURCHASE="OPOR ORPD"

# Only the ERP tables: the generator's helper tables must not leak into the file.
expect "tables of the company file" "OCPR,OCRD,ODLN,OINV,OPOR,ORDN,ORDR,ORPD,OSHP" \
    "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name);"

# ---- counts -------------------------------------------------------------
expect_range "carriers" 6 8 "SELECT count(*) FROM OSHP;"
expect_range "partners" 24 60 "SELECT count(*) FROM OCRD;"
some "customers" "SELECT count(*) FROM OCRD WHERE CardCode GLOB 'C[0-9][0-9][0-9][0-9]';"
some "suppliers" "SELECT count(*) FROM OCRD WHERE CardCode GLOB 'S[0-9][0-9][0-9][0-9]';"
none "partner codes other than Cnnnn/Snnnn" \
    "SELECT count(*) FROM OCRD WHERE NOT CardCode GLOB '[CS][0-9][0-9][0-9][0-9]';"
expect "most partners have contacts" 1 \
    "SELECT (SELECT count(DISTINCT CardCode) FROM OCPR) * 2 > (SELECT count(*) FROM OCRD);"
some "a partner without contacts" \
    "SELECT count(*) FROM OCRD WHERE CardCode NOT IN (SELECT CardCode FROM OCPR);"
none "contacts of unknown partners" \
    "SELECT count(*) FROM OCPR WHERE CardCode NOT IN (SELECT CardCode FROM OCRD);"
total=0
for t in $DOCS; do
    expect_range "$t documents" 10 200 "SELECT count(*) FROM $t;"
    n=$(q "$DB" "SELECT count(*) FROM $t;")
    total=$((total + ${n:-0}))
done
checks=$((checks + 1))
[ "$total" -ge 200 ] && [ "$total" -le 600 ] || fail "documents in all" "$total not within 200..600"

# ---- document headers -----------------------------------------------------
for t in $DOCS; do
    none "$t DocNum unique" "SELECT count(*) - count(DISTINCT DocNum) FROM $t;"
    none "$t DocDate a real yyyy-mm-dd text" \
        "SELECT count(*) FROM $t WHERE typeof(DocDate) <> 'text' OR date(DocDate) IS NOT DocDate;"
    none "$t DocDate within the two years before 2026-12-01" \
        "SELECT count(*) FROM $t WHERE DocDate < '2024-12-01' OR DocDate >= '2026-12-01';"
    # Both years must be covered, not just touched by one stray document.
    expect_range "$t documents in the first year" 3 200 "SELECT count(*) FROM $t WHERE DocDate < '2025-12-01';"
    expect_range "$t documents in the second year" 3 200 "SELECT count(*) FROM $t WHERE DocDate >= '2025-12-01';"
    none "$t DocDueDate 30 days after DocDate or NULL" \
        "SELECT count(*) FROM $t WHERE DocDueDate IS NOT NULL AND DocDueDate IS NOT date(DocDate, '+30 days');"
    none "$t numbers rise with dates" \
        "SELECT count(*) FROM $t a JOIN $t b ON a.DocNum < b.DocNum AND a.DocDate > b.DocDate;"
    none "$t partner exists and document name is set" \
        "SELECT count(*) FROM $t LEFT JOIN OCRD ON OCRD.CardCode = $t.CardCode
         WHERE OCRD.CardCode IS NULL OR coalesce($t.CardName, '') = '';"
    none "$t contact belongs to the document's partner" \
        "SELECT count(*) FROM $t LEFT JOIN OCPR ON OCPR.CntctCode = $t.CntctCode
         WHERE $t.CntctCode IS NOT NULL AND OCPR.CardCode IS NOT $t.CardCode;"
    none "$t carrier is a known code, NULL or -1" \
        "SELECT count(*) FROM $t WHERE TrnspCode IS NOT NULL AND TrnspCode <> -1
         AND TrnspCode NOT IN (SELECT TrnspCode FROM OSHP);"
    none "$t DocTotal positive with at most two decimals" \
        "SELECT count(*) FROM $t WHERE NOT (DocTotal > 0) OR round(DocTotal, 2) <> DocTotal
         OR typeof(DocTotal) NOT IN ('integer', 'real');"
    # The ERP separates address lines by a bare carriage return.
    none "$t addresses without line feeds" \
        "SELECT count(*) FROM $t WHERE instr(Address, char(10)) > 0 OR instr(Address2, char(10)) > 0;"
    none "$t StampNum and TrackNo stored as text" \
        "SELECT count(*) FROM $t WHERE typeof(StampNum) NOT IN ('text', 'null') OR typeof(TrackNo) NOT IN ('text', 'null');"
    none "$t texts within their column widths" \
        "SELECT count(*) FROM $t WHERE length(CardCode) > 15 OR length(CardName) > 100 OR length(Ref1) > 11
         OR length(NumAtCard) > 100 OR length(Address) > 254 OR length(Address2) > 254 OR length(Comments) > 254
         OR length(StampNum) > 16 OR length(TrackNo) > 30;"
    some "$t carriers mostly set" \
        "SELECT count(*) FROM $t HAVING sum(TrnspCode > 0) * 2 > count(*);"
done
for t in $SALES; do
    none "$t issued to customers" "SELECT count(*) FROM $t WHERE CardCode NOT LIKE 'C%';"
done
for t in $PURCHASE; do
    none "$t issued to suppliers" "SELECT count(*) FROM $t WHERE CardCode NOT LIKE 'S%';"
done

ALL="(SELECT * FROM OINV UNION ALL SELECT * FROM ORDR UNION ALL SELECT * FROM OPOR
      UNION ALL SELECT * FROM ODLN UNION ALL SELECT * FROM ORPD UNION ALL SELECT * FROM ORDN)"
none "document number series overlap" \
    "SELECT count(*) FROM (SELECT DocNum FROM $ALL GROUP BY DocNum HAVING count(*) > 1);"
some "a document without carrier (NULL)" "SELECT count(*) FROM OINV WHERE TrnspCode IS NULL;"
some "a document with carrier -1" "SELECT count(*) FROM OINV WHERE TrnspCode = -1;"
some "a document on the blank-named carrier" \
    "SELECT count(*) FROM OINV JOIN OSHP USING (TrnspCode) WHERE trim(TrnspName) = '';"
some "a two-line address" \
    "SELECT count(*) FROM OINV WHERE instr(Address2, char(13)) > 0
     AND instr(substr(Address2, instr(Address2, char(13)) + 1), char(13)) = 0;"
some "a three-line address" \
    "SELECT count(*) FROM OINV WHERE length(Address2) - length(replace(Address2, char(13), '')) = 2;"
some "a document without ship-to but with bill-to" \
    "SELECT count(*) FROM OINV WHERE coalesce(Address2, '') = '' AND coalesce(Address, '') <> '';"
some "a payment instruction: cheque" "SELECT count(*) FROM OINV WHERE Comments = 'לגבות בצ''ק';"
some "a payment instruction: cash only" "SELECT count(*) FROM $ALL WHERE Comments = 'מזומן בלבד';"
expect "StampNum mostly a small number" 1 \
    "SELECT sum(StampNum GLOB '[1-9]' OR StampNum GLOB '[1-9][0-9]') * 2 > count(*) FROM $ALL;"
some "an empty StampNum" "SELECT count(*) FROM OINV WHERE StampNum = '';"
some "a StampNum that is no number" \
    "SELECT count(*) FROM OINV WHERE StampNum <> '' AND NOT StampNum GLOB '*[0-9]*';"
some "a TrackNo that is a small number" "SELECT count(*) FROM OINV WHERE TrackNo GLOB '[1-9]';"
some "a U_Boxes" "SELECT count(*) FROM OINV WHERE U_Boxes > 0;"
some "a NumAtCard" "SELECT count(*) FROM OINV WHERE NumAtCard <> '';"
some "a Ref1" "SELECT count(*) FROM OINV WHERE Ref1 <> '';"
some "a contact without phone whose partner has one (the phone fallback)" \
    "SELECT count(*) FROM OINV JOIN OCPR USING (CntctCode) JOIN OCRD ON OCRD.CardCode = OINV.CardCode
     WHERE coalesce(OCPR.Tel1, '') = '' AND coalesce(OCRD.Phone1, '') <> '';"
some "a contact without mobile whose partner has one (the mobile fallback)" \
    "SELECT count(*) FROM OINV JOIN OCPR USING (CntctCode) JOIN OCRD ON OCRD.CardCode = OINV.CardCode
     WHERE coalesce(OCPR.Cellolar, '') = '' AND coalesce(OCRD.Cellular, '') <> '';"
some "a document whose partner has no MailCity (the city fallback)" \
    "SELECT count(*) FROM OINV JOIN OCRD USING (CardCode) WHERE coalesce(MailCity, '') = '';"

# ---- partners, contacts, carriers -------------------------------------------
expect "Hebrew name intact" 'כהן ובניו בע"מ' "SELECT CardName FROM OCRD WHERE CardCode = 'C0001';"
# U+05DB (kaf) is D7 9B in UTF-8: the text is stored as UTF-8, not re-encoded.
expect "Hebrew stored as UTF-8" D79B "SELECT hex(substr(CardName, 1, 1)) FROM OCRD WHERE CardCode = 'C0001';"
some "a partner name with a double quote" "SELECT count(*) FROM OCRD WHERE instr(CardName, '\"') > 0;"
some "a partner name with &" "SELECT count(*) FROM OCRD WHERE instr(CardName, '&') > 0;"
some "a partner name with < >" "SELECT count(*) FROM OCRD WHERE CardName LIKE '%<%>%';"
some "a partner name with a comma" "SELECT count(*) FROM OCRD WHERE instr(CardName, ',') > 0;"
some "a NULL MailCity" "SELECT count(*) FROM OCRD WHERE MailCity IS NULL;"
some "an empty MailCity" "SELECT count(*) FROM OCRD WHERE MailCity = '';"
some "a MailCity other than City" "SELECT count(*) FROM OCRD WHERE MailCity <> '' AND MailCity <> City;"
some "a NULL Phone1" "SELECT count(*) FROM OCRD WHERE Phone1 IS NULL;"
some "a NULL Cellular" "SELECT count(*) FROM OCRD WHERE Cellular IS NULL;"
none "partner and contact texts within their column widths" \
    "SELECT (SELECT count(*) FROM OCRD WHERE length(CardName) > 100 OR length(City) > 100
               OR length(MailCity) > 100 OR length(Phone1) > 20 OR length(Cellular) > 50)
          + (SELECT count(*) FROM OCPR WHERE length(Name) > 50 OR length(Tel1) > 20 OR length(Cellolar) > 50)
          + (SELECT count(*) FROM OSHP WHERE length(TrnspName) > 40);"
some "a carrier with an empty or blank name" "SELECT count(*) FROM OSHP WHERE trim(coalesce(TrnspName, '')) = '';"
some "a carrier name padded on both sides" \
    "SELECT count(*) FROM OSHP WHERE trim(TrnspName) <> '' AND TrnspName LIKE ' %' AND TrnspName LIKE '% ';"
expect "carrier with an apostrophe" 2 "SELECT TrnspCode FROM OSHP WHERE TrnspName = 'שליחויות צ''יטה';"
# Stored out of code order, so a reader that forgets "Order By" notices.
expect "carrier list in code order" "1,2,3,5,7,8,11,12" \
    "SELECT group_concat(TrnspCode, ',') FROM (SELECT TrnspCode, TrnspName FROM OSHP Order By TrnspCode);"
# Read as the carrier scan reads it; an aggregate over the codes alone would
# walk the key's index and come back sorted anyway.
checks=$((checks + 1))
scan=$(q "$DB" "SELECT TrnspCode, TrnspName FROM OSHP;" | cut -d'|' -f1 | tr '\n' ' ')
[ "$scan" != "1 2 3 5 7 8 11 12 " ] || fail "carriers in stored order differ from code order" "scan order: $scan"

# ---- the desk's own queries ----------------------------------------------
# The document import's query as the desk builds it, with the SBO date
# literal already mapped to the stored 'yyyy-mm-dd' form.
import_query() { # TABLE PACKS DOCNUM FROMDATE [REMARK]
    T=$1
    rem=''
    [ -n "$5" ] && rem=", $T.Comments As CODRemark"
    printf '%s' "SELECT $T.DocEntry, $T.DocNum, $T.DocDate, $T.DocDueDate, $T.CardCode, $T.CardName, $T.Ref1,\
 $T.TrnspCode, $T.NumAtCard, $T.DocTotal, $T.Address As BillAddress, $T.Address2 As ShipAddress$rem,\
 $2 AS Packs, OCRD.City, OCRD.MailCity, OCRD.Phone1, OCRD.Cellular, OCPR.Name CntctName, OCPR.Tel1 CntctTel1,\
 OCPR.Cellolar CntctMobile FROM (($T LEFT JOIN OCRD ON OCRD.CardCode = $T.CardCode)\
 LEFT JOIN OSHP ON OSHP.TrnspCode = $T.TrnspCode) LEFT JOIN OCPR ON OCPR.CntctCode = $T.CntctCode\
 WHERE $T.DocNum = $3 AND $T.DocDate >= '$4'"
}

expect "import query, invoice 10002" \
    "2|10002|C0015|ים סוף ציוד ימי|1|אילת|רונית אברהם|08-6118785" \
    "SELECT DocEntry, DocNum, CardCode, CardName, Packs, City, CntctName, CntctTel1
     FROM ($(import_query OINV 1 10002 2024-12-01));"
# Run as it stands too, the way the desk sends it: 20 columns in one row.
checks=$((checks + 1))
raw=$(q "$DB" "$(import_query OINV 1 10002 2024-12-01)" 2>&1 | tr -d '\r' | tr '\n' ' ')
[ "$(printf '%s' "$raw" | awk -F'|' '{ print NF }')" = 20 ] || fail "import query as sent" "[$raw]"
expect "import query with the remark column" 'לגבות מזומן בעת המסירה' \
    "SELECT CODRemark FROM ($(import_query OINV 1 10002 2024-12-01 yes));"
expect "import query, parcels from StampNum" \
    "$(q "$DB" "SELECT StampNum FROM OINV WHERE DocNum = 10002;")" \
    "SELECT Packs FROM ($(import_query OINV OINV.StampNum 10002 2024-12-01));"
expect "import query, parcels from TrackNo" \
    "$(q "$DB" "SELECT TrackNo FROM OINV WHERE DocNum = 10002;")" \
    "SELECT Packs FROM ($(import_query OINV OINV.TrackNo 10002 2024-12-01));"
expect "import query, parcels from a header field" \
    "$(q "$DB" "SELECT coalesce(U_Boxes, 'NULL') FROM OINV WHERE DocNum = 10006;")" \
    "SELECT coalesce(Packs, 'NULL') FROM ($(import_query OINV OINV.U_Boxes 10006 2024-12-01));"
expect "import query, ship-to keeps its carriage return" 1 \
    "SELECT instr(ShipAddress, char(13)) > 0 FROM ($(import_query OINV 1 10002 2024-12-01));"
expect "import query, a read-from date after the document" 0 \
    "SELECT count(*) FROM ($(import_query OINV 1 10002 2026-01-01));"
expect "import query, the document's own day is included" 1 \
    "SELECT count(*) FROM ($(import_query OINV 1 10002 \
        "$(q "$DB" "SELECT DocDate FROM OINV WHERE DocNum = 10002;")"));"
for t in $DOCS; do
    first=$(q "$DB" "SELECT min(DocNum) FROM $t;")
    expect "import query on $t" 1 "SELECT count(*) FROM ($(import_query "$t" "$t.StampNum" "$first" 2024-12-01 yes));"
    # The last-number query: the highest number dated on or after the day.
    expect "last number of $t" \
        "$(q "$DB" "SELECT DocNum FROM $t ORDER BY DocDate DESC, DocNum DESC LIMIT 1;")" \
        "SELECT MAX($t.DocNum) AS MaxNum FROM $t WHERE $t.DocNum >= 0 AND $t.DocDate >= '2026-06-01';"
done

# ---- documents the README names for hand tests ------------------------------
# sig: carrier, stamp, bill-to/ship-to present, contact's phone, partner's phone.
landmark() { # DOCNUM EXPECTED
    expect "README document $1" "$2" \
        "SELECT quote(i.TrnspCode) || ' ' || quote(i.StampNum) || ' ' || (i.Address IS NOT NULL) || (i.Address2 IS NOT NULL)
                || ' ' || quote(p.Tel1) || ' ' || quote(o.Phone1) || ' ' || quote(i.Comments)
         FROM OINV i LEFT JOIN OCPR p ON p.CntctCode = i.CntctCode JOIN OCRD o ON o.CardCode = i.CardCode
         WHERE i.DocNum = $1;"
}
landmark 10001 "8 '3' 10 '08-6063352' '08-5386168' ''"
landmark 10002 "2 '1' 11 '08-6118785' '08-5724065' 'לגבות מזומן בעת המסירה'"
landmark 10005 "5 '2' 10 '' NULL NULL"
landmark 10006 "1 '1' 11 NULL '09-5579252' 'מזומן בלבד'"
landmark 10007 "11 '6' 01 '03-6150461' '03-5917149' NULL"
landmark 10009 "2 '' 10 '' '03-5048271' NULL"
landmark 10013 "NULL '1' 10 '09-6342299' '09-6448130' 'מסירה בשעות 08:00-16:00'"
landmark 10015 "5 '2' 11 '' NULL '?'"
landmark 10017 "-1 '6' 10 '08-6318542' '08-6303317' ''"
landmark 10023 "1 'ללא' 11 NULL '03-5289626' NULL"
landmark 10097 "11 '2.5' 10 '08-6318542' '08-6303317' ''"
landmark 10113 "1 '1' 00 '08-6110866' '08-5675794' ''"
expect "README: 10002 ship-to of three lines" 2 \
    "SELECT length(Address2) - length(replace(Address2, char(13), '')) FROM OINV WHERE DocNum = 10002;"
expect "README: 10002 partner without MailCity" "NULL אילת" \
    "SELECT quote(MailCity) || ' ' || City FROM OCRD WHERE CardCode = (SELECT CardCode FROM OINV WHERE DocNum = 10002);"
expect "README: carrier 8 padded, 11 blank" "'  חברת הובלה מקומית  '|'   '" \
    "SELECT group_concat(n, '|') FROM (SELECT quote(TrnspName) AS n FROM OSHP WHERE TrnspCode IN (8, 11) ORDER BY TrnspCode);"
expect "README: series" "OINV 10001 10120|ORDR 20001 20080|ODLN 30001 30070|ORDN 40001 40025|OPOR 50001 50040|ORPD 60001 60015" \
    "SELECT group_concat(r, '|') FROM (
       SELECT 'OINV ' || min(DocNum) || ' ' || max(DocNum) AS r FROM OINV UNION ALL
       SELECT 'ORDR ' || min(DocNum) || ' ' || max(DocNum) FROM ORDR UNION ALL
       SELECT 'ODLN ' || min(DocNum) || ' ' || max(DocNum) FROM ODLN UNION ALL
       SELECT 'ORDN ' || min(DocNum) || ' ' || max(DocNum) FROM ORDN UNION ALL
       SELECT 'OPOR ' || min(DocNum) || ' ' || max(DocNum) FROM OPOR UNION ALL
       SELECT 'ORPD ' || min(DocNum) || ' ' || max(DocNum) FROM ORPD);"

# ---- the company list -------------------------------------------------------
expect "company list" "DEMO01|חברת הדגמה בע\"מ
DEMO02|הדגמה - חברת בת בע\"מ
TRAINING|חברת הדרכה" "SELECT dbName, cmpName FROM SRGC ORDER BY dbName" "$COMMON"

# ---- the files are what the sources give, every time --------------------------
# A rebuild from the sources must equal the built file: this catches both a
# stale file and a generator that is not deterministic (random(), 'now').
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
checks=$((checks + 1))
if "$SQLITE3" -bail -batch "$tmp/again.sqlite" ".read '$SRC/erp-schema.sql'" ".read '$SRC/demo-company.sql'" \
    && "$SQLITE3" -batch "$DB" .dump >"$tmp/built.sql" \
    && "$SQLITE3" -batch "$tmp/again.sqlite" .dump >"$tmp/again.sql"; then
    cmp -s "$tmp/built.sql" "$tmp/again.sql" || fail "a rebuild from the sources differs from the built file"
else
    fail "rebuilding the demo company from the sources failed"
fi

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
