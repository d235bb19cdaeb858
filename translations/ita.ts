<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>main</name>
    <message>
        <source>No Translations founded!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
