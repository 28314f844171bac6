<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>MainWindow</name>
    <message>
        <source>Launch</source>
        <translation>Starten</translation>
    </message>
</context>
<context>
    <name>launcher::MainWindow</name>
    <message>
        <source>Import Data</source>
        <translation>Daten importieren</translation>
    </message>
</context>
</TS>
