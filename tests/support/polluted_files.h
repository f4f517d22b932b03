#pragma once

// Small delimited files as real exports pollute them, one per kind of fault, with every cell the reader must
// load (joined with '|', row by row) and the warning it must give. Shared by the reader, worksheet file and
// Cloud Worker tests, which use the same reader.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrix_test {

// The fields are filled by position, so their order must match the initialisers below. The
// warnings start with the file name, which is why the bytes have to be written under exactly that
// name. A row that ends in '|' has an empty last cell.
struct PollutedFile {
  const char* tag;
  QByteArray bytes;  // written as "polluted.csv"
  QStringList columns;
  QStringList rows;
  QString warning;
};

inline QList<PollutedFile> polluted_files() {
  QList<PollutedFile> out;
  out.append({"stray quote",
              QByteArray("id,desc,url,n\n1,\"red, big\",a.html,10\n2,\"blue, small\",b.html,20\n"
                         "3,\"green, x\",\"\"https://example.com/x.html\",30\n4,\"pink, y\",d.html,40\n"),
              {"id", "desc", "url", "n"},
              {"1|red, big|a.html|10", "2|blue, small|b.html|20", "3|green, x|\"https://example.com/x.html|30",
               "4|pink, y|d.html|40"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 4; "
              "its fields were kept as read."});
  // The quotes around no are followed by neither a comma nor a line end, so they do not close the
  // field: they stay in the value and only the outer pair is removed.
  out.append({"unescaped inner quotes",
              QByteArray("id,quote,n\n1,\"plain, text\",3\n2,\"He said \"no\" twice\",3\n3,\"ok, fine\",4\n"),
              {"id", "quote", "n"},
              {"1|plain, text|3", "2|He said \"no\" twice|3", "3|ok, fine|4"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept "
              "as read."});
  out.append({"apostrophe quote",
              QByteArray("id,desc,n\n1,'warm, dry; won't leak',4\n2,'cold, wet',5\n3,'hot, dry',6\n"),
              {"id", "desc", "n"},
              {"1|warm, dry; won't leak|4", "2|cold, wet|5", "3|hot, dry|6"},
              "polluted.csv: the values are quoted with apostrophes ('), which keep the separator, a line end or a "
              "doubled apostrophe inside a value: lines 2, 3, 4; 1 row could not be read exactly under the file's "
              "quoting: line 2; its fields were kept as read."});
  // Text follows the closing quote in "be"ta, so that cell keeps both its quotes, while "alpha"
  // and "gamma" lose theirs.
  out.append({"quote closed mid-field",
              QByteArray("name,n,c\n\"alpha\",1,\"a, b\"\n\"be\"ta,5,x\n\"gamma\",3,\"z\"\n"),
              {"name", "n", "c"},
              {"alpha|1|a, b", "\"be\"ta|5|x", "gamma|3|z"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept "
              "as read."});
  {
    QByteArray b = "id,desc,n\n";
    QStringList rows;
    for (int i = 0; i < 40; ++i) {
      // The bad row reads 30,"a, "b",""x and must still give three cells: 30, then a, "b with its
      // outer pair removed, then "x with one quote kept.
      b += QByteArray::number(i) + (i == 30 ? ",\"a, \"b\",\"\"x\n" : ",\"a, b\",x\n");
      rows << (i == 30 ? QStringLiteral("30|a, \"b|\"x") : QStringLiteral("%1|a, b|x").arg(i));
    }
    out.append({"quoted fields, one stray quote among many rows",
                b,
                {"id", "desc", "n"},
                rows,
                "polluted.csv: 1 row could not be read exactly under the file's quoting: line 32; its fields were "
                "kept as read."});
  }
  // A stray quote in a field that holds a separator costs only its row.
  out.append({"stray quote opening a quoted text with commas",
              QByteArray("id,name,desc,url,n,a,b,c,d\n"
                         "1,\"Cycling Jersey, Short-Sleeve\",\"Light, airy\",\"https://example.com/p1.html\",1,x,y,z,\n"
                         "2,\"Cycling Jersey, Short-Sleeve\",\"\"Designed with lots of features, plus a profile, "
                         "good\",\"https://example.com/p.html\",2,x,y,z,\n"
                         "3,\"Cycling Jersey, Long-Sleeve\",\"Warm, soft\",\"https://example.com/p3.html\",3,x,y,z,\n"),
              {"id", "name", "desc", "url", "n", "a", "b", "c", "d"},
              {"1|Cycling Jersey, Short-Sleeve|Light, airy|https://example.com/p1.html|1|x|y|z|",
               "2|Cycling Jersey, Short-Sleeve|\"Designed with lots of features, plus a profile, "
               "good|https://example.com/p.html|2|x|y|z|",
               "3|Cycling Jersey, Long-Sleeve|Warm, soft|https://example.com/p3.html|3|x|y|z|"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept "
              "as read."});
  out.append(
      {"stray quote ending a row whose last field is empty",
       QByteArray("id,name,url,n\n1,\"red, big\",\"https://example.com/a.html\",\n"
                  "2,\"blue, small\",\"https://example.com/p.html\",\"\n"
                  "3,\"green, x\",\"https://example.com/c.html\",\n4,\"pink, y\",\"https://example.com/d.html\",\n"),
       {"id", "name", "url", "n"},
       {"1|red, big|https://example.com/a.html|", "2|blue, small|https://example.com/p.html|",
        "3|green, x|https://example.com/c.html|", "4|pink, y|https://example.com/d.html|"},
       "polluted.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept "
       "as read."});
  // The two quotes before broken look like an empty quoted field, yet the comma after that word
  // belongs to the value. Splitting there would give five cells instead of four.
  out.append(
      {"stray quote in a field holding a comma",
       QByteArray("id,desc,url,n\n1,\"red, big\",a.html,10\n2,\"blue, small\",b.html,20\n"
                  "3,\"green, x\",c.html,30\n4,\"red, big\",\"\"broken, field\",x\n"),
       {"id", "desc", "url", "n"},
       {"1|red, big|a.html|10", "2|blue, small|b.html|20", "3|green, x|c.html|30", "4|red, big|\"broken, field|x"},
       "polluted.csv: 1 row could not be read exactly under the file's quoting: line 5; its fields were kept "
       "as read."});
  // In "a "b"" the last two quotes could pass for an escaped quote, which would leave the field
  // open. Here the first belongs to the value and the second closes it, so 3 and 8 stay separate
  // cells.
  out.append({"field ending in a doubled quote after an inner quote",
              QByteArray("\"id\",\"t\",\"n\",\"m\"\n\"1\",\"plain\",\"3\",\"4\"\n\"2\",\"a \"b\"\",\"3\",\"8\"\n"
                         "\"3\",\"c\",\"5\",\"6\"\n"),
              {"id", "t", "n", "m"},
              {"1|plain|3|4", "2|a \"b\"|3|8", "3|c|5|6"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 3; its fields were kept "
              "as read."});
  // Text in other encodings, detected from its bytes and said.
  out.append({"Windows-1252 text",
              QByteArray("id,note,price\n1,Don\x92"
                         "t \x93"
                         "panic\x94"
                         ",5 \x80"
                         "\n2,na\xEF"
                         "ve caf\xE9"
                         " \x96"
                         " cr\xE8"
                         "me br\xFB"
                         "l\xE9"
                         "e,7 \x80"
                         "\n3,Gr\xF6"
                         "\xDF"
                         "e: gro\xDF"
                         ",9 \x80"
                         "\n"),
              {"id", "note", "price"},
              {"1|Don’t “panic”|5 €", "2|naïve café – crème brûlée|7 €", "3|Größe: groß|9 €"},
              "polluted.csv: the text is not UTF-8 and was read as Windows-1252."});
  // The literals are split because a hex escape takes in every hex digit after it: \x93 followed
  // directly by c would become one escape too large for a char. Some characters have an ASCII
  // letter as their second byte, such as the R after \x8E, so the reader cannot treat each ASCII
  // byte as a character of its own.
  out.append({"Shift-JIS text",
              QByteArray("id,name,city\n1,\x8E"
                         "R\x93"
                         "c\x91"
                         "\xBE"
                         "\x98"
                         "Y,\x93"
                         "\x8C"
                         "\x8B"
                         "\x9E"
                         "\n2,\x97"
                         "\xE9"
                         "\x96"
                         "\xD8"
                         "\x89"
                         "\xD4"
                         "\x8E"
                         "q,\x91"
                         "\xE5"
                         "\x8D"
                         "\xE3"
                         "\n3,\x8D"
                         "\xB2"
                         "\x93"
                         "\xA1"
                         "\x88"
                         "\xEA"
                         "\x98"
                         "Y,\x96"
                         "\xBC"
                         "\x8C"
                         "\xC3"
                         "\x89"
                         "\xAE"
                         "\n"),
              {"id", "name", "city"},
              {"1|山田太郎|東京", "2|鈴木花子|大阪", "3|佐藤一郎|名古屋"},
              "polluted.csv: the text is not UTF-8 and was read as Shift-JIS, which its 27 bytes beyond ASCII fit as "
              "a whole."});
  // The accented bytes here all lie at \xA0 or above, where Latin-1 and Windows-1252 agree. The
  // Windows-1252 case also uses bytes from \x80 to \x9F, which are control characters in Latin-1,
  // and that tells the two apart.
  out.append({"Latin-1 text",
              QByteArray("id,name,city\n1,Jos\xE9"
                         ",M\xE1"
                         "laga\n2,Zo\xEB"
                         ",Gen\xE8"
                         "ve\n3,J\xFC"
                         "rgen,K\xF6"
                         "ln\n"),
              {"id", "name", "city"},
              {"1|José|Málaga", "2|Zoë|Genève", "3|Jürgen|Köln"},
              "polluted.csv: the text is not UTF-8 and was read as Latin-1 (ISO-8859-1)."});
  // The zero byte is added as a char, since a QByteArray made from a plain literal would end at
  // it. The space in "val 2" comes from the file: the zero byte is dropped, not replaced. The
  // separator here is '|' itself, so the rows look like the file's lines.
  out.append({"zero byte in a value",
              QByteArray("a|b|c\nval1|val") + '\0' + QByteArray(" 2|val3\nx|y|z\n"),
              {"a", "b", "c"},
              {"val1|val 2|val3", "x|y|z"},
              "polluted.csv: 1 zero byte (NUL) was removed from the values: line 2."});
  // The added column is named by its index from 0, so the fourth column is "Unnamed: 3". Rows
  // without the extra field get an empty cell there, hence their trailing '|'.
  out.append({"extra field",
              QByteArray("a,b,c\n1,2,3\n4,5,6,7\n8,9,10\n"),
              {"a", "b", "c", "Unnamed: 3"},
              {"1|2|3|", "4|5|6|7", "8|9|10|"},
              "polluted.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": "
              "line 3."});
  // The same rule with quoting in force: the extra field must be kept as a field and not be put
  // down to a quoting fault.
  out.append({"extra trailing field, quoted file",
              QByteArray("name,city,n\n\"x, y\",Rom,1\n\"z\",Paris,2,e1\n\"w\",Oslo,3\n"),
              {"name", "city", "n", "Unnamed: 3"},
              {"x, y|Rom|1|", "z|Paris|2|e1", "w|Oslo|3|"},
              "polluted.csv: 1 row had more fields, kept in the added column \"Unnamed: 3\": line 3."});
  out.append({"uneven rows and a quoted line break",
              QByteArray("a,b,c\n1,\"x\ny\",3\n4,5\n6,z,7\n"),
              {"a", "b", "c"},
              {"1|x\ny|3", "4|5|", "6|z|7"},
              "polluted.csv: 1 row had fewer fields than the header and was padded with empty values: line 4."});
  // The second record has 16 values, 21 to 36, and then a 17th field that holds nothing but a line
  // break. It spans two lines and is named by the one it starts on, and its added cell must hold
  // the line break itself.
  out.append(
      {"uneven rows, quoted line break in the last field",
       QByteArray("\"h1\";\"h2\";\"h3\";\"h4\";\"h5\";\"h6\";\"h7\";\"h8\";\"h9\";\"h10\";\"h11\";\"h12\";\"h13\";"
                  "\"h14\";\"h15\";\"h16\"\n\"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\";\"8\";\"9\";\"10\";\"11\";\"12\";"
                  "\"13\";\"14\";\"15\";\"16\"\n\"21\";\"22\";\"23\";\"24\";\"25\";\"26\";\"27\";\"28\";\"29\";\"30\";"
                  "\"31\";\"32\";\"33\";\"34\";\"35\";\"36\";\"\n\"\n\"1\";\"2\";\"3\";\"4\";\"5\";\"6\";\"7\";\"8\";"
                  "\"9\";\"10\";\"11\";\"12\";\"13\";\"14\";\"15\";\"16\"\n"),
       {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11", "h12", "h13", "h14", "h15", "h16",
        "Unnamed: 16"},
       {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|", "21|22|23|24|25|26|27|28|29|30|31|32|33|34|35|36|\n",
        "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|"},
       "polluted.csv: 1 row had more fields, kept in the added column \"Unnamed: 16\": line 3."});
  out.append({"empty first line and uneven rows",
              QByteArray("\nOne,two,three\n1,2,3,4\n1,2,3\n\n1,2,3,4,5\n"),
              {"One", "two", "three", "Unnamed: 3", "Unnamed: 4"},
              {"1|2|3|4|", "1|2|3||", "1|2|3|4|5"},
              "polluted.csv: skipped 1 line above the header; 2 rows had more fields, kept in the added columns "
              "\"Unnamed: 3\", \"Unnamed: 4\": lines 3, 6."});
  out.append({"blank lines, CRLF and unescaped inner quotes",
              QByteArray("\r\n\r\nid,desc,n\r\n1,\"a, b\",3\r\n2,\"He said \"no\" twice\",4\r\n3,\"c, d\",5\r\n"),
              {"id", "desc", "n"},
              {"1|a, b|3", "2|He said \"no\" twice|4", "3|c, d|5"},
              "polluted.csv: 1 row could not be read exactly under the file's quoting: line 5; its fields were kept "
              "as read; skipped 2 lines above the header."});
  // Named lines are the lines an editor shows, blank lines and either line end counted.
  out.append({"blank lines and uneven rows, LF",
              QByteArray("\n\na,b,c\n1,2,3\n\n4,5\n6,7,8,9\n"),
              {"a", "b", "c", "Unnamed: 3"},
              {"1|2|3|", "4|5||", "6|7|8|9"},
              "polluted.csv: skipped 2 lines above the header; 1 row had fewer fields than the header and was padded "
              "with empty values: line 6; 1 row had more fields, kept in the added column \"Unnamed: 3\": line 7."});
  // CRLF must count as one line end, which gives the same line numbers as the LF case above. The
  // row 4,5 ends in two empty cells, one for c and one for the added column, but 1,2,3 is not
  // reported as short, since it is measured against the header.
  out.append({"blank lines and uneven rows, CRLF",
              QByteArray("\r\n\r\na,b,c\r\n1,2,3\r\n\r\n4,5\r\n6,7,8,9\r\n"),
              {"a", "b", "c", "Unnamed: 3"},
              {"1|2|3|", "4|5||", "6|7|8|9"},
              "polluted.csv: skipped 2 lines above the header; 1 row had fewer fields than the header and was padded "
              "with empty values: line 6; 1 row had more fields, kept in the added column \"Unnamed: 3\": line 7."});
  // The line break and the tab each become one space. The quoted names must still be read as three
  // columns, though the header covers two lines.
  out.append({"line break in a header name",
              QByteArray("a,\"b\nc\",\"d\te\"\n1,2,3\n"),
              {"a", "b c", "d e"},
              {"1|2|3"},
              "polluted.csv: line breaks and other control characters in the header names \"b c\", \"d e\" were "
              "replaced by spaces."});
  // Both lines above the header have four fields, just as the table does, so the field count alone
  // cannot show where the header starts.
  out.append({"title lines",
              QByteArray("REPORT 2018,,,\n,,,\nid,name,n,m\n1,x,2,3\n2,y,4,5\n"),
              {"id", "name", "n", "m"},
              {"1|x|2|3", "2|y|4|5"},
              "polluted.csv: skipped 2 lines above the header."});
  out.append({"two header rows",
              QByteArray("station,temp,rain\n,celsius,mm\nA,12.5,3\nB,13.5,0\n"),
              {"station", "temp celsius", "rain mm"},
              {"A|12.5|3", "B|13.5|0"},
              "polluted.csv: the first two lines were read as the header (line 2 holds only text above number "
              "columns)."});
  // The counterpart of the two header rows: with a single column, text above numbers stays a data
  // cell. The numbers are then kept as text with it.
  out.append({"one column, text line above numbers",
              QByteArray("grade\nA\n1\n2\n"),
              {"grade"},
              {"A", "1", "2"},
              "polluted.csv: the column \"grade\" holds number values and other text (\"A\") and was kept as text: "
              "line 2."});
  // The comment line holds no semicolon and must not count when the separator is chosen. It is
  // reported as a comment, in other words than a skipped title line.
  out.append({"comment line above the header",
              QByteArray("# exported by tool 2.1\na;b\n1;3\n6;7\n"),
              {"a", "b"},
              {"1|3", "6|7"},
              "polluted.csv: skipped 1 comment line (\"#\") above the header."});
  out.append({"title line above repeated names",
              QByteArray("Sun-bp,,Sun-lg,\nX,Y,X,Y\n1,2,3,4\n5,6,7,8\n"),
              {"X", "Y", "X_1", "Y_1"},
              {"1|2|3|4", "5|6|7|8"},
              "polluted.csv: the header names \"X\" more than once: column 3 was named \"X_1\"; the header names \"Y\" "
              "more than once: column 4 was named \"Y_1\"; skipped 1 line above the header."});
  // Each of the three lines must come back as a row, and the made-up names count from 0.
  out.append({"no header",
              QByteArray("1,x,2.5\n2,y,4.5\n3,z,6.5\n"),
              {"column0", "column1", "column2"},
              {"1|x|2.5", "2|y|4.5", "3|z|6.5"},
              "polluted.csv: the first line was read as data, not as column names (it looks "
              "like the other rows)."});
  out.append({"first line of data, one text column",
              QByteArray("Y\nY\nN\nY\n"),
              {"column0"},
              {"Y", "Y", "N", "Y"},
              "polluted.csv: the first line was read as data, not as column names (each of its values also occurs in "
              "its column below)."});
  // Here "red" occurs again below but "ann" does not, so the rule of the previous case, which asks
  // it of each value, does not apply. The first line is then taken as names and the warning says
  // it was a guess.
  out.append({"text columns, first line a guess",
              QByteArray("ann,red\nbob,blue\ncy,red\n"),
              {"ann", "red"},
              {"bob|blue", "cy|red"},
              "polluted.csv: every column holds text, so the first line could be data or column names: it was read "
              "as column names."});
  // The rows show values as loaded, not as written: 28/01/2018 can only be day first and becomes
  // 2018-01-28, and 00:00 gains its seconds. No cell may keep the space after the comma.
  out.append({"comma-space separator",
              QByteArray("date, time, n, code\n28/01/2018, 00:00, 2, MG-8769\n29/01/2018, 01:00, 3, MG-8770\n"),
              {"date", "time", "n", "code"},
              {"2018-01-28|00:00:00|2|MG-8769", "2018-01-29|01:00:00|3|MG-8770"},
              "polluted.csv: every separator is followed by a space: \", \" was read as the separator."});
  // To be held against "full name" further down: that file also has two words on each line, yet
  // must stay one column without a warning. A change to how spaces are judged has to satisfy both.
  out.append({"space-separated",
              QByteArray("id name n\n1 x 2\n2 y 4\n"),
              {"id", "name", "n"},
              {"1|x|2", "2|y|4"},
              "polluted.csv: the values are separated by spaces."});
  // Correct quoting must pass without a warning: the doubled quotes become single ones and the
  // comma stays inside the value.
  out.append({"clean quoted file",
              QByteArray("id,desc\n1,\"say \"\"hi\"\", ok\"\n2,plain\n"),
              {"id", "desc"},
              {"1|say \"hi\", ok", "2|plain"},
              QString()});
  // Three of the four quotes never close, so quoting is given up for the whole file. Even the
  // well-formed "w" then keeps its marks, unlike the case with one bad row among 40.
  out.append({"quote marks that wrap no field",
              QByteArray("a,b\n1,\"x\n2,\"y\n3,\"z\n4,\"w\"\n"),
              {"a", "b"},
              {"1|\"x", "2|\"y", "3|\"z", "4|\"w\""},
              "polluted.csv: quote marks were kept as part of the values: most rows do not follow the quoting."});
  // Look-alikes that stay as they are.
  out.append({"words with spaces in one column",
              QByteArray("full name\nJohn Smith\nAda Lovelace\n"),
              {"full name"},
              {"John Smith", "Ada Lovelace"},
              QString()});
  // "n/a" is read as a missing value, so the cell is empty and the column stays numeric. The "A"
  // above numbers in the "grade" case is no such marker and turns its column into text.
  out.append({"missing value in the first row",
              QByteArray("city,temp\nParis,n/a\nRome,12\nOslo,5\n"),
              {"city", "temp"},
              {"Paris|", "Rome|12", "Oslo|5"},
              "polluted.csv: the number column \"temp\" holds \"n/a\" for a missing value, read as missing: line 2."});
  return out;
}

}  // namespace tavrix_test
