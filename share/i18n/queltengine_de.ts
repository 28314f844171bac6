<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="de_DE">
    <context>
        <name>DownloadProgress</name>
        <message>
            <source>Download Progress</source>
            <translation>Download-Fortschritt</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation type="unfinished" />
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>QueltEngine</source>
            <translation>QueltEngine</translation>
        </message>
        <message>
            <source>Game</source>
            <translation>Spiel</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Launch</source>
            <translation>Starten</translation>
        </message>
        <message>
            <source>Online</source>
            <translation>Online</translation>
        </message>
        <message>
            <source>Borderless Fullscreen (for streaming, with cursor and task bar)</source>
            <translation>Randloser Vollbildmodus (zum Streamen, mit Mauszeiger und Taskleiste)</translation>
        </message>
        <message>
            <source>Configuration</source>
            <translation>Konfiguration</translation>
        </message>
        <message>
            <source>Engine Version</source>
            <translation>Engine-Version</translation>
        </message>
        <message>
            <source>Data Location</source>
            <translation>Datenordner</translation>
        </message>
        <message>
            <source>Engine Data Location</source>
            <translation>Ordner der Engine-Daten</translation>
        </message>
        <message>
            <source>Migrate from other installation</source>
            <translation>Von anderer Installation übernehmen</translation>
        </message>
        <message>
            <source>Show Data Location</source>
            <translation>Datenordner anzeigen</translation>
        </message>
        <message>
            <source>Clear config</source>
            <translation>Konfiguration löschen</translation>
        </message>
        <message>
            <source>Select Glidos Texture Pack</source>
            <translation>Glidos-Texturpaket wählen</translation>
        </message>
        <message>
            <source>Disable Glidos Texture Pack</source>
            <translation>Glidos-Texturpaket abschalten</translation>
        </message>
        <message>
            <source>Coop</source>
            <translation>Koop</translation>
        </message>
        <message>
            <source>Choose Your Ghost Color</source>
            <translation>Farbe deines Geists wählen</translation>
        </message>
        <message>
            <source>Server</source>
            <translation>Server</translation>
        </message>
        <message>
            <source>coop.example.com:12345</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Username</source>
            <translation>Benutzername</translation>
        </message>
        <message>
            <source>Auth token</source>
            <translation>Zugangstoken</translation>
        </message>
        <message>
            <source>Session ID</source>
            <translation>Sitzungs-ID</translation>
        </message>
        <message>
            <source>Validate</source>
            <translation>Prüfen</translation>
        </message>
        <message>
            <source>E&amp;xit</source>
            <translation>&amp;Beenden</translation>
        </message>
    </context>
    <context>
        <name>launcher::DownloadProgress</name>
        <message>
            <source>Soundtrack Not Downloaded</source>
            <translation>Soundtrack nicht heruntergeladen</translation>
        </message>
        <message>
            <source>The soundtrack could not be downloaded: %1

The game plays without its music. To get the soundtrack later, press "Import Data" for this game again while connected to the Internet.</source>
            <translation>Der Soundtrack konnte nicht heruntergeladen werden: %1

Das Spiel läuft auch ohne seine Musik. Um den Soundtrack später zu holen, drücke bei bestehender Internetverbindung für dieses Spiel erneut auf „Daten importieren“.</translation>
        </message>
        <message>
            <source>the server answered with the HTTP status %1</source>
            <translation>der Server antwortete mit dem HTTP-Status %1</translation>
        </message>
    </context>
    <context>
        <name>launcher::MainWindow</name>
        <message>
            <source>Data Imported</source>
            <translation>Daten importiert</translation>
        </message>
        <message>
            <source>Game Data has been imported.</source>
            <translation>Die Spieldaten wurden importiert.</translation>
        </message>
        <message>
            <source>No Data Imported</source>
            <translation>Keine Daten importiert</translation>
        </message>
        <message>
            <source>No game data was found in the chosen source; nothing was imported.</source>
            <translation>In der gewählten Quelle wurden keine Spieldaten gefunden; es wurde nichts importiert.</translation>
        </message>
        <message>
            <source>Data Partly Imported</source>
            <translation>Daten teilweise importiert</translation>
        </message>
        <message>
            <source>Extraction Error</source>
            <translation>Fehler beim Entpacken</translation>
        </message>
        <message>
            <source>Copy Failed</source>
            <translation>Kopieren fehlgeschlagen</translation>
        </message>
        <message>
            <source>Continue Manually</source>
            <translation>Von Hand fortfahren</translation>
        </message>
        <message>
            <source>Could not open %1 as an archive: %2</source>
            <translation>%1 konnte nicht als Archiv geöffnet werden: %2</translation>
        </message>
        <message>
            <source>Could not find game data in archive.</source>
            <translation>Im Archiv wurden keine Spieldaten gefunden.</translation>
        </message>
        <message>
            <source>Game Data has been imported, except for these entries, which were skipped:
%1</source>
            <translation>Die Spieldaten wurden importiert, ausgenommen diese Einträge, die übersprungen wurden:
%1</translation>
        </message>
        <message>
            <source>Game Data has been imported, except for %2 entries, which were skipped. The first ones:
%1</source>
            <translation>Die Spieldaten wurden importiert, ausgenommen %2 Einträge, die übersprungen wurden. Die ersten davon:
%1</translation>
        </message>
        <message>
            <source>No game data could be imported; these entries were skipped:
%1</source>
            <translation>Es konnten keine Spieldaten importiert werden; diese Einträge wurden übersprungen:
%1</translation>
        </message>
        <message>
            <source>No game data could be imported; %2 entries were skipped. The first ones:
%1</source>
            <translation>Es konnten keine Spieldaten importiert werden; %2 Einträge wurden übersprungen. Die ersten davon:
%1</translation>
        </message>
        <message>
            <source>The game data could not be imported: %1</source>
            <translation>Die Spieldaten konnten nicht importiert werden: %1</translation>
        </message>
        <message>
            <source>Image Found</source>
            <translation>Abbild gefunden</translation>
        </message>
        <message>
            <source>Import from found image?</source>
            <translation>Aus dem gefundenen Abbild importieren?</translation>
        </message>
        <message>
            <source>A game data image has been found at %1. Do you want to use this image or continue manually?</source>
            <translation>Unter %1 wurde ein Abbild der Spieldaten gefunden. Möchtest du dieses Abbild verwenden oder von Hand fortfahren?</translation>
        </message>
        <message>
            <source>Use Image</source>
            <translation>Abbild verwenden</translation>
        </message>
        <message>
            <source>ZorvATI Found</source>
            <translation>ZorvATI gefunden</translation>
        </message>
        <message>
            <source>Import from found ZorvATI installation?</source>
            <translation>Aus der gefundenen ZorvATI-Installation importieren?</translation>
        </message>
        <message>
            <source>A ZorvATI installation has been found at %1. Do you want to use this installation or continue manually?</source>
            <translation>Unter %1 wurde eine ZorvATI-Installation gefunden. Möchtest du diese Installation verwenden oder von Hand fortfahren?</translation>
        </message>
        <message>
            <source>Use ZorvATI installation</source>
            <translation>ZorvATI-Installation verwenden</translation>
        </message>
        <message>
            <source>Select Zorvanek 1 Data</source>
            <translation>Daten von Zorvanek 1 wählen</translation>
        </message>
        <message>
            <source>Game Data Files (zorv.exe ZORV.EXE zorvati.exe GAME.DAT)</source>
            <translation>Spieldateien (zorv.exe ZORV.EXE zorvati.exe GAME.DAT)</translation>
        </message>
        <message>
            <source>Failed to copy %1 to %2</source>
            <translation>%1 konnte nicht nach %2 kopiert werden</translation>
        </message>
        <message>
            <source>Select Archive</source>
            <translation>Archiv wählen</translation>
        </message>
        <message>
            <source>ZIP Archive (*.zip)</source>
            <translation>ZIP-Archiv (*.zip)</translation>
        </message>
        <message>
            <source>The data could not be migrated: %1</source>
            <translation>Die Daten konnten nicht übernommen werden: %1</translation>
        </message>
        <message>
            <source>Data Migrated</source>
            <translation>Daten übernommen</translation>
        </message>
        <message>
            <source>Your old data has been migrated.</source>
            <translation>Deine alten Daten wurden übernommen.</translation>
        </message>
        <message>
            <source>Select Other QueltEngine/TavrelEngine Installation</source>
            <translation>Andere QueltEngine-/TavrelEngine-Installation wählen</translation>
        </message>
        <message>
            <source>QueltEngine/TavrelEngine files (queltengine.exe tavrelengine.exe config.yaml)</source>
            <translation>QueltEngine-/TavrelEngine-Dateien (queltengine.exe tavrelengine.exe config.yaml)</translation>
        </message>
        <message>
            <source>Data Migration</source>
            <translation>Datenübernahme</translation>
        </message>
        <message>
            <source>Overwrite Existing Data?</source>
            <translation>Vorhandene Daten überschreiben?</translation>
        </message>
        <message>
            <source>Decide to keep already existing ghosts, savegames, etc. in this installation. If you decide to overwrite already existing files, the data will be lost.</source>
            <translation>Entscheide, ob die vorhandenen Geister, Spielstände usw. dieser Installation erhalten bleiben. Wenn du vorhandene Dateien überschreibst, gehen diese Daten verloren.</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Überschreiben</translation>
        </message>
        <message>
            <source>Don't overwrite</source>
            <translation>Nicht überschreiben</translation>
        </message>
        <message>
            <source>The soundtrack could not be extracted: %1</source>
            <translation>Der Soundtrack konnte nicht entpackt werden: %1</translation>
        </message>
        <message>
            <source>Soundtrack Not Installed</source>
            <translation>Soundtrack nicht installiert</translation>
        </message>
        <message>
            <source>No game data folder received the soundtrack. Import the game data first, then try again.</source>
            <translation>Kein Ordner mit Spieldaten hat den Soundtrack erhalten. Importiere zuerst die Spieldaten und versuche es dann erneut.</translation>
        </message>
        <message>
            <source>Soundtrack Downloaded</source>
            <translation>Soundtrack heruntergeladen</translation>
        </message>
        <message>
            <source>The Soundtrack has been downloaded successfully.</source>
            <translation>Der Soundtrack wurde erfolgreich heruntergeladen.</translation>
        </message>
        <message>
            <source>This game flow cannot be launched: its folder name %1 holds bytes that are no UTF-8 text or characters that do not print. Rename the folder to play it.</source>
            <translation>Dieser Spielablauf kann nicht gestartet werden: sein Ordnername %1 enthält Bytes, die kein UTF-8-Text sind, oder Zeichen, die nicht druckbar sind. Benenne den Ordner um, um ihn zu spielen.</translation>
        </message>
        <message>
            <source>Initial Setup</source>
            <translation>Ersteinrichtung</translation>
        </message>
        <message>
            <source>Data Folder Not Found</source>
            <translation>Datenordner nicht gefunden</translation>
        </message>
        <message>
            <source>It seems you're running QueltEngine for the first time. Please select where you want to store your game data.</source>
            <translation>Du startest QueltEngine anscheinend zum ersten Mal. Bitte wähle, wo deine Spieldaten gespeichert werden sollen.</translation>
        </message>
        <message>
            <source>Portable</source>
            <translation>Portabel</translation>
        </message>
        <message>
            <source>In my Home Directory</source>
            <translation>In meinem Benutzerordner</translation>
        </message>
        <message>
            <source>Data Folder Created</source>
            <translation>Datenordner angelegt</translation>
        </message>
        <message>
            <source>A game data folder was created in your home directory.</source>
            <translation>In deinem Benutzerordner wurde ein Ordner für die Spieldaten angelegt.</translation>
        </message>
        <message>
            <source>Data Folder Not Created</source>
            <translation>Datenordner nicht angelegt</translation>
        </message>
        <message>
            <source>The game data folder could not be created: %1</source>
            <translation>Der Ordner für die Spieldaten konnte nicht angelegt werden: %1</translation>
        </message>
        <message>
            <source>Import Data</source>
            <translation>Daten importieren</translation>
        </message>
        <message>
            <source>By %1</source>
            <translation>Von %1</translation>
        </message>
        <message>
            <source>New version available: &lt;a href="%3"&gt;%1&lt;/a&gt; (you are running version &lt;a href="%4"&gt;v%2&lt;/a&gt;)</source>
            <translation>Neue Version verfügbar: &lt;a href="%3"&gt;%1&lt;/a&gt; (du verwendest Version &lt;a href="%4"&gt;v%2&lt;/a&gt;)</translation>
        </message>
        <message>
            <source>Invalid Co-op Settings</source>
            <translation>Ungültige Koop-Einstellungen</translation>
        </message>
        <message>
            <source>The co-op settings in %1 could not be read: %2
They are replaced when you press Launch.</source>
            <translation>Die Koop-Einstellungen in %1 konnten nicht gelesen werden: %2
Sie werden ersetzt, wenn du auf Starten drückst.</translation>
        </message>
        <message>
            <source>Co-op Settings Not Saved</source>
            <translation>Koop-Einstellungen nicht gespeichert</translation>
        </message>
        <message>
            <source>The co-op settings could not be saved: %1</source>
            <translation>Die Koop-Einstellungen konnten nicht gespeichert werden: %1</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are: the configuration is not cleared.</source>
            <translation>Diese Kopie von QueltEngine kann den Benutzerdatenordner %1 nicht sperren. Sie kann daher nicht erkennen, ob dort eine andere Kopie läuft, und lässt ihre Einstellungsdateien unverändert: Die Konfiguration wird nicht gelöscht.</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are: nothing is migrated.</source>
            <translation>Diese Kopie von QueltEngine kann den Benutzerdatenordner %1 nicht sperren. Sie kann daher nicht erkennen, ob dort eine andere Kopie läuft, und lässt ihre Einstellungsdateien unverändert: Es wird nichts übernommen.</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: another copy of QueltEngine is running on the user-data folder %1, and this copy leaves its settings files as they are. Close the other copy first.</source>
            <translation>Die Koop-Einstellungen werden nicht gespeichert: Eine andere Kopie von QueltEngine läuft auf dem Benutzerdatenordner %1, und diese Kopie lässt ihre Einstellungsdateien unverändert. Schließe zuerst die andere Kopie.</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: this copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are.</source>
            <translation>Die Koop-Einstellungen werden nicht gespeichert: Diese Kopie von QueltEngine kann den Benutzerdatenordner %1 nicht sperren. Sie kann daher nicht erkennen, ob dort eine andere Kopie läuft, und lässt ihre Einstellungsdateien unverändert.</translation>
        </message>
        <message>
            <source>Valid Connection Settings</source>
            <translation>Gültige Verbindungseinstellungen</translation>
        </message>
        <message>
            <source>Your configuration seems valid. However, no attempt was made to check against the server that it will actually work.</source>
            <translation>Deine Einstellungen scheinen gültig zu sein. Ob sie mit dem Server tatsächlich funktionieren, wurde aber nicht geprüft.</translation>
        </message>
        <message>
            <source>Ensure you enter your server address only containing the domain name and the port, for example like '%1'.</source>
            <translation>Gib die Serveradresse nur mit Domainnamen und Port ein, zum Beispiel so: '%1'.</translation>
        </message>
        <message>
            <source>Please fill in your username.</source>
            <translation>Bitte gib deinen Benutzernamen ein.</translation>
        </message>
        <message>
            <source>Invalid auth token, make sure you copied it from the website. This is NOT your password.</source>
            <translation>Ungültiges Zugangstoken. Kopiere es von der Website. Es ist NICHT dein Passwort.</translation>
        </message>
        <message>
            <source>Invalid session ID, make sure you copied it from the website.</source>
            <translation>Ungültige Sitzungs-ID. Kopiere sie von der Website.</translation>
        </message>
        <message>
            <source>Invalid Connection Settings</source>
            <translation>Ungültige Verbindungseinstellungen</translation>
        </message>
        <message>
            <source>Clear Config</source>
            <translation>Konfiguration löschen</translation>
        </message>
        <message>
            <source>The configuration could not be deleted: %1</source>
            <translation>Die Konfiguration konnte nicht gelöscht werden: %1</translation>
        </message>
        <message>
            <source>The configuration is cleared. If you still have problems, make sure you have imported the game data and that you're not running on an Intel GPU.</source>
            <translation>Die Konfiguration ist gelöscht. Wenn es weiterhin Probleme gibt, prüfe, ob die Spieldaten importiert sind und das Spiel nicht auf einer Intel-GPU läuft.</translation>
        </message>
        <message>
            <source>Not Configured</source>
            <translation>Nicht eingerichtet</translation>
        </message>
        <message>
            <source>To be able to configure a texture pack, you need to start the engine once.</source>
            <translation>Um ein Texturpaket einzurichten, musst du die Engine einmal starten.</translation>
        </message>
        <message>
            <source>Texture Pack Type</source>
            <translation>Art des Texturpakets</translation>
        </message>
        <message>
            <source>Please select Texture Pack Type</source>
            <translation>Bitte wähle die Art des Texturpakets</translation>
        </message>
        <message>
            <source>Please select what type of texture pack you want to activate. If your texture pack contains a equiv.txt file, use the first option. If your texture pack contains a series of folders which are made of 32 numbers and letters, use the second one.</source>
            <translation>Bitte wähle, welche Art von Texturpaket du aktivieren möchtest. Enthält dein Texturpaket eine Datei equiv.txt, nimm die erste Möglichkeit. Enthält es eine Reihe von Ordnern, deren Namen aus 32 Ziffern und Buchstaben bestehen, nimm die zweite.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Ordner</translation>
        </message>
        <message>
            <source>Texture Pack Main File</source>
            <translation>Hauptdatei des Texturpakets</translation>
        </message>
        <message>
            <source>In the following dialog, select a file from the top-most directory of the texture pack.</source>
            <translation>Wähle im folgenden Dialog eine Datei aus dem obersten Ordner des Texturpakets.</translation>
        </message>
        <message>
            <source>Select Glidos Texture Pack Main File</source>
            <translation>Hauptdatei des Glidos-Texturpakets wählen</translation>
        </message>
        <message>
            <source>Texture Pack Main File (equiv.txt)</source>
            <translation>Hauptdatei des Texturpakets (equiv.txt)</translation>
        </message>
        <message>
            <source>Invalid Config</source>
            <translation>Ungültige Konfiguration</translation>
        </message>
        <message>
            <source>Your configuration file is invalid. Reset your configuration.</source>
            <translation>Deine Konfigurationsdatei ist ungültig. Setze deine Konfiguration zurück.</translation>
        </message>
        <message>
            <source>Configuration Not Saved</source>
            <translation>Konfiguration nicht gespeichert</translation>
        </message>
        <message>
            <source>The configuration could not be written: %1</source>
            <translation>Die Konfiguration konnte nicht geschrieben werden: %1</translation>
        </message>
        <message>
            <source>Abort</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>Your username is too long: at most %1 bytes fit.</source>
            <translation>Dein Benutzername ist zu lang: Höchstens %1 Bytes passen hinein.</translation>
        </message>
        <message>
            <source>Playing Offline</source>
            <translation>Spiel startet offline</translation>
        </message>
        <message>
            <source>"Online" is ticked, but the co-op settings cannot be used: %1

The game starts offline. Correct the co-op settings and launch again to play online.</source>
            <translation>„Online“ ist angehakt, aber die Koop-Einstellungen können nicht verwendet werden: %1

Das Spiel startet offline. Korrigiere die Koop-Einstellungen und starte erneut, um online zu spielen.</translation>
        </message>
        <message>
            <source>The co-op settings could not all be read:%1</source>
            <translation>Die Koop-Einstellungen konnten nicht alle gelesen werden:%1</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: %1 could not be read or replaced safely and is left as it is.</source>
            <translation>Die Koop-Einstellungen werden nicht gespeichert: %1 konnte nicht gelesen oder sicher ersetzt werden und bleibt, wie es ist.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files as they are, so the configuration is not cleared. Close the other copy first.</source>
            <translation>Eine andere Kopie von QueltEngine läuft mit dem Datenordner %1. Diese Kopie lässt seine Einstellungsdateien, wie sie sind, daher wird die Konfiguration nicht gelöscht. Schließe zuerst die andere Kopie.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files as they are, so nothing is migrated. Close the other copy first.</source>
            <translation>Eine andere Kopie von QueltEngine läuft mit dem Datenordner %1. Diese Kopie lässt seine Einstellungsdateien, wie sie sind, daher wird nichts übernommen. Schließe zuerst die andere Kopie.</translation>
        </message>
    </context>
    <context>
        <name>launcher</name>
        <message>
            <source>The game stopped because of its data or configuration.</source>
            <translation>Das Spiel wurde wegen seiner Daten oder seiner Konfiguration beendet.</translation>
        </message>
        <message>
            <source>The game could not start.</source>
            <translation>Das Spiel konnte nicht starten.</translation>
        </message>
        <message>
            <source>The game went on without some settings or files it could not read, use or keep.</source>
            <translation>Das Spiel lief ohne einige Einstellungen oder Dateien weiter, die es nicht lesen, verwenden oder behalten konnte.</translation>
        </message>
        <message>
            <source>The log file cannot be written; the program goes on and logs to the terminal only.</source>
            <translation>Die Protokolldatei kann nicht geschrieben werden; das Programm läuft weiter und protokolliert nur ins Terminal.</translation>
        </message>
        <message>
            <source>The game cannot start: the graphics driver lacks a feature the game needs.</source>
            <translation>Das Spiel kann nicht starten: Dem Grafiktreiber fehlt eine Fähigkeit, die das Spiel braucht.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the same user-data folder.</source>
            <translation>Eine andere Kopie von QueltEngine läuft mit demselben Datenordner.</translation>
        </message>
        <message>
            <source>This copy leaves the settings files in %1 as they are: it mends, backs up and writes none of them, so settings changed here are not kept. Close the other copy and start this one again to keep them.</source>
            <translation>Diese Kopie lässt die Einstellungsdateien in %1, wie sie sind: Sie repariert, sichert und schreibt keine davon, daher werden hier geänderte Einstellungen nicht behalten. Schließe die andere Kopie und starte diese erneut, um sie zu behalten.</translation>
        </message>
        <message>
            <source>The last run ended before it could tell you the following.</source>
            <translation>Der letzte Lauf endete, bevor er dir Folgendes mitteilen konnte.</translation>
        </message>
        <message>
            <source>The log files (queltengine.*.log) are in %1</source>
            <translation>Die Protokolldateien (queltengine.*.log) liegen in %1</translation>
        </message>
        <message>
            <source>The game cannot start: no sound device could be opened.</source>
            <translation>Das Spiel kann nicht starten: Es konnte kein Audiogerät geöffnet werden.</translation>
        </message>
        <message>
            <source>Connect or switch on a sound device (or start the system's sound server) and press Launch again. To play without sound, start the game with the environment variable ALSOFT_DRIVERS=null set, as scripts/run.sh does on a machine without a sound device.</source>
            <translation>Schließe ein Audiogerät an oder schalte es ein (oder starte den Audio-Server des Systems) und drücke erneut auf Starten. Um ohne Ton zu spielen, starte das Spiel mit der Umgebungsvariablen ALSOFT_DRIVERS=null, wie es scripts/run.sh auf einem Rechner ohne Audiogerät tut.</translation>
        </message>
        <message>
            <source>The user-data folder cannot be locked, so another copy of QueltEngine may be using it.</source>
            <translation>Der Benutzerdatenordner lässt sich nicht sperren; möglicherweise verwendet ihn eine andere Kopie von QueltEngine.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it keeps could not be written.</source>
            <translation>Das Spiel wurde beendet: Eine Datei oder ein Ordner, den es anlegt, konnte nicht geschrieben werden.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it reads could not be read.</source>
            <translation>Das Spiel wurde beendet: Eine Datei oder ein Ordner, den es liest, konnte nicht gelesen werden.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it needs could not be used.</source>
            <translation>Das Spiel wurde beendet: Eine Datei oder ein Ordner, den es braucht, konnte nicht verwendet werden.</translation>
        </message>
    </context>
    <context>
        <name>launcher::details</name>
        <message>
            <source>%1 is a folder; the default settings are used, and no settings can be kept until it is moved away</source>
            <translation>%1 ist ein Ordner; die Standardeinstellungen werden verwendet, und keine Einstellung kann behalten werden, bis er verschoben ist</translation>
        </message>
        <message>
            <source>%1 is no regular file; the default settings are used, and no settings can be kept until it is moved away</source>
            <translation>%1 ist keine reguläre Datei; die Standardeinstellungen werden verwendet, und keine Einstellung kann behalten werden, bis sie verschoben ist</translation>
        </message>
        <message>
            <source>%1; the default settings are used, and the file is left as it is</source>
            <translation>%1; die Standardeinstellungen werden verwendet, und die Datei bleibt unverändert</translation>
        </message>
        <message>
            <source>%1; the file could not be read, so every setting has taken its default</source>
            <translation>%1; die Datei konnte nicht gelesen werden, daher hat jede Einstellung ihren Standardwert erhalten</translation>
        </message>
        <message>
            <source>%1; the default is used</source>
            <translation>%1; der Standardwert wird verwendet</translation>
        </message>
        <message>
            <source>The file as it was is kept as %1</source>
            <translation>Die Datei, wie sie war, wird als %1 aufbewahrt</translation>
        </message>
        <message>
            <source>Cannot keep %1 as a backup (%2); the file is left as it is</source>
            <translation>%1 kann nicht als Sicherungskopie aufbewahrt werden (%2); die Datei bleibt unverändert</translation>
        </message>
        <message>
            <source>%1; the file is left as it is</source>
            <translation>%1; die Datei bleibt unverändert</translation>
        </message>
        <message>
            <source>%1, key %2: %3</source>
            <translation>%1, Schlüssel %2: %3</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>%1, line %2, column %3: %4</source>
            <translation>%1, Zeile %2, Spalte %3: %4</translation>
        </message>
        <message>
            <source>%1, %2 bytes, more than the %3 a document may hold</source>
            <translation>%1, %2 Bytes, mehr als die %3, die ein Dokument enthalten darf</translation>
        </message>
        <message>
            <source>Could not write the configuration: %1; the settings changed in this run are not kept</source>
            <translation>Die Konfiguration konnte nicht geschrieben werden: %1; die in diesem Lauf geänderten Einstellungen werden nicht behalten</translation>
        </message>
        <message>
            <source>Cannot open %1: %2</source>
            <translation>%1 kann nicht geöffnet werden: %2</translation>
        </message>
        <message>
            <source>Cannot read %1: it is no regular file</source>
            <translation>%1 kann nicht gelesen werden: Es ist keine reguläre Datei</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a folder, not a file</source>
            <translation>%1 kann nicht gelesen werden: Es ist ein Ordner, keine Datei</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a named pipe, not a regular file</source>
            <translation>%1 kann nicht gelesen werden: Es ist eine benannte Pipe, keine reguläre Datei</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a socket, not a regular file</source>
            <translation>%1 kann nicht gelesen werden: Es ist ein Socket, keine reguläre Datei</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a device, not a regular file</source>
            <translation>%1 kann nicht gelesen werden: Es ist ein Gerät, keine reguläre Datei</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a symbolic link, and this file of the game's own is not read through one</source>
            <translation>%1 kann nicht gelesen werden: Es ist ein symbolischer Link, und diese Datei des Spiels wird nie über einen Link gelesen</translation>
        </message>
        <message>
            <source>Cannot read %1: %2</source>
            <translation>%1 kann nicht gelesen werden: %2</translation>
        </message>
        <message>
            <source>Cannot write %1: it is a symbolic link, and this file is never written through one</source>
            <translation>%1 kann nicht geschrieben werden: Es ist ein symbolischer Link, und diese Datei wird nie über einen Link geschrieben</translation>
        </message>
        <message>
            <source>Cannot write %1: it is no regular file, none of this program's, and is left as it is</source>
            <translation>%1 kann nicht geschrieben werden: Es ist keine reguläre Datei, gehört nicht zu diesem Programm und bleibt unverändert</translation>
        </message>
        <message>
            <source>Cannot write %1: %2</source>
            <translation>%1 kann nicht geschrieben werden: %2</translation>
        </message>
        <message>
            <source>Cannot replace %1: %2</source>
            <translation>%1 kann nicht ersetzt werden: %2</translation>
        </message>
        <message>
            <source>Cannot query %1: %2</source>
            <translation>Der Zustand von %1 kann nicht abgefragt werden: %2</translation>
        </message>
        <message>
            <source>The folder %1 cannot be written: %2</source>
            <translation>In den Ordner %1 kann nicht geschrieben werden: %2</translation>
        </message>
        <message>
            <source>The folder %1 cannot be made: %2</source>
            <translation>Der Ordner %1 kann nicht angelegt werden: %2</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be used: %3</source>
            <translation>%1 oder %2 kann nicht verwendet werden: %3</translation>
        </message>
        <message>
            <source>%1 cannot be used: %2</source>
            <translation>%1 kann nicht verwendet werden: %2</translation>
        </message>
        <message>
            <source>The game file %1 is a folder, not a file.</source>
            <translation>Die Spieldatei %1 ist ein Ordner, keine Datei.</translation>
        </message>
        <message>
            <source>The game file %1 is a named pipe, not a file.</source>
            <translation>Die Spieldatei %1 ist eine benannte Pipe, keine Datei.</translation>
        </message>
        <message>
            <source>The game file %1 is a device, not a file.</source>
            <translation>Die Spieldatei %1 ist ein Gerät, keine Datei.</translation>
        </message>
        <message>
            <source>The game file %1 is a socket, not a file.</source>
            <translation>Die Spieldatei %1 ist ein Socket, keine Datei.</translation>
        </message>
        <message>
            <source>%1 (a link to %2)</source>
            <translation>%1 (ein Link auf %2)</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be read: %3</source>
            <translation>%1 oder %2 kann nicht gelesen werden: %3</translation>
        </message>
        <message>
            <source>%1 cannot be read: %2</source>
            <translation>%1 kann nicht gelesen werden: %2</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be written: %3</source>
            <translation>%1 oder %2 kann nicht geschrieben werden: %3</translation>
        </message>
        <message>
            <source>%1 cannot be written: %2</source>
            <translation>%1 kann nicht geschrieben werden: %2</translation>
        </message>
        <message>
            <source>%1 is not in the range %2 to %3</source>
            <translation>%1 liegt nicht im Bereich von %2 bis %3</translation>
        </message>
        <message>
            <source>expected %1, but got %2</source>
            <translation>erwartet wurde %1, vorgefunden wurde %2</translation>
        </message>
        <message>
            <source>expected %1</source>
            <translation>erwartet wurde %1</translation>
        </message>
        <message>
            <source>on or off (1 or 0)</source>
            <translation>ein oder aus (1 oder 0)</translation>
        </message>
        <message>
            <source>a whole number from %1 to %2</source>
            <translation>eine ganze Zahl von %1 bis %2</translation>
        </message>
        <message>
            <source>a number from %1 to %2</source>
            <translation>eine Zahl von %1 bis %2</translation>
        </message>
        <message>
            <source>a number</source>
            <translation>eine Zahl</translation>
        </message>
        <message>
            <source>text</source>
            <translation>Text</translation>
        </message>
        <message>
            <source>one of the names: %1</source>
            <translation>einer der Namen: %1</translation>
        </message>
        <message>
            <source>a map</source>
            <translation>eine Zuordnung (Map)</translation>
        </message>
        <message>
            <source>a sequence</source>
            <translation>eine Liste (Sequenz)</translation>
        </message>
        <message>
            <source>a scalar</source>
            <translation>ein einzelner Wert</translation>
        </message>
        <message>
            <source>nothing</source>
            <translation>nichts</translation>
        </message>
        <message>
            <source>Node %1 not defined</source>
            <translation>Der Eintrag %1 fehlt</translation>
        </message>
        <message>
            <source>expected a map of the two keys key and value</source>
            <translation>erwartet wurde eine Zuordnung mit den beiden Schlüsseln key und value</translation>
        </message>
        <message>
            <source>expected a sequence of %1 elements, but got %2</source>
            <translation>erwartet wurde eine Liste mit %1 Elementen, vorgefunden wurde %2</translation>
        </message>
        <message>
            <source>expected %1 characters 0 or 1, but got %2</source>
            <translation>erwartet wurden %1 Zeichen 0 oder 1, vorgefunden wurde %2</translation>
        </message>
        <message>
            <source>expected an element, but got the null value</source>
            <translation>erwartet wurde ein Element, vorgefunden wurde der Nullwert</translation>
        </message>
        <message>
            <source>expected the ratio %1, but got %2</source>
            <translation>erwartet wurde das Verhältnis %1, vorgefunden wurde %2</translation>
        </message>
        <message>
            <source>Expected tag %1, but got no tag</source>
            <translation>Erwartet wurde die Markierung %1, vorgefunden wurde keine</translation>
        </message>
        <message>
            <source>Expected tag %1, but got %2</source>
            <translation>Erwartet wurde die Markierung %1, vorgefunden wurde %2</translation>
        </message>
        <message>
            <source>aliases are not supported</source>
            <translation>Aliase werden nicht unterstützt</translation>
        </message>
        <message>
            <source>quoted value without its closing quote</source>
            <translation>Wert in Anführungszeichen ohne schließendes Anführungszeichen</translation>
        </message>
        <message>
            <source>keys must be scalars</source>
            <translation>Schlüssel müssen einzelne Werte sein</translation>
        </message>
        <message>
            <source>more than one root node</source>
            <translation>mehr als ein Wurzelknoten</translation>
        </message>
        <message>
            <source>more than %1 nodes</source>
            <translation>mehr als %1 Knoten</translation>
        </message>
        <message>
            <source>The texture cache cannot be kept: %1; the levels are played all the same, each building its textures anew</source>
            <translation>Der Textur-Cache kann nicht behalten werden: %1; die Level werden trotzdem gespielt, und jedes baut seine Texturen neu auf</translation>
        </message>
        <message>
            <source>%1, key %2: the texture pack folder %3 cannot be looked at (%4); this run goes without the texture pack, and the setting is kept</source>
            <translation>%1, Schlüssel %2: Der Ordner des Texturpakets %3 kann nicht geprüft werden (%4); dieser Lauf geht ohne das Texturpaket weiter, und die Einstellung bleibt erhalten</translation>
        </message>
        <message>
            <source>The recorded ghost of %1 is not kept: another copy of the game is running and holds the folder %2, where it keeps the ghosts</source>
            <translation>Der aufgezeichnete Geist von %1 wird nicht behalten: Eine andere Kopie des Spiels läuft und hält den Ordner %2, in dem sie die Geister aufbewahrt</translation>
        </message>
        <message>
            <source>The bug report was not saved. %1</source>
            <translation>Der Fehlerbericht wurde nicht gespeichert. %1</translation>
        </message>
        <message>
            <source>The game was not saved: an internal error occurred; see the log.</source>
            <translation>Das Spiel wurde nicht gespeichert: Ein interner Fehler ist aufgetreten; siehe Protokoll.</translation>
        </message>
        <message>
            <source>The game was not saved. %1</source>
            <translation>Das Spiel wurde nicht gespeichert. %1</translation>
        </message>
        <message>
            <source>%1 is a symbolic link; savegames are never written through one, so it is left as it is</source>
            <translation>%1 ist ein symbolischer Link; Spielstände werden nie über einen Link geschrieben, daher bleibt er, wie er ist</translation>
        </message>
        <message>
            <source>%1 is a folder; savegames are never written over one, so it is left as it is</source>
            <translation>%1 ist ein Ordner; Spielstände werden nie darüber geschrieben, daher bleibt der Eintrag, wie er ist</translation>
        </message>
        <message>
            <source>%1 is a named pipe; savegames are never written over one, so it is left as it is</source>
            <translation>%1 ist eine benannte Pipe; Spielstände werden nie darüber geschrieben, daher bleibt der Eintrag, wie er ist</translation>
        </message>
        <message>
            <source>%1 is a device; savegames are never written over one, so it is left as it is</source>
            <translation>%1 ist ein Gerät; Spielstände werden nie darüber geschrieben, daher bleibt der Eintrag, wie er ist</translation>
        </message>
        <message>
            <source>%1 is a socket; savegames are never written over one, so it is left as it is</source>
            <translation>%1 ist ein Socket; Spielstände werden nie darüber geschrieben, daher bleibt der Eintrag, wie er ist</translation>
        </message>
        <message>
            <source>%1 holds the save that failed; the file it held before is kept as %2, as it could not be put back: %3</source>
            <translation>%1 enthält den fehlgeschlagenen Spielstand; die Datei, die vorher dort war, liegt als %2 vor, da sie nicht zurückgelegt werden konnte: %3</translation>
        </message>
        <message>
            <source>%1 holds the save that failed and could not be removed: %2</source>
            <translation>%1 enthält den fehlgeschlagenen Spielstand und konnte nicht entfernt werden: %2</translation>
        </message>
        <message>
            <source>%1 cannot be replaced: %2</source>
            <translation>%1 kann nicht ersetzt werden: %2</translation>
        </message>
        <message>
            <source>Saves are not kept in %1: another copy of the game is using the user-data folder, or its lock could not be taken</source>
            <translation>In %1 werden keine Spielstände gespeichert: Eine andere Kopie des Spiels verwendet den Benutzerdatenordner, oder seine Sperre konnte nicht gesetzt werden</translation>
        </message>
        <message>
            <source>The screenshot was not saved. %1</source>
            <translation>Das Bildschirmfoto wurde nicht gespeichert. %1</translation>
        </message>
        <message>
            <source>%1 cannot be written.</source>
            <translation>%1 kann nicht geschrieben werden.</translation>
        </message>
        <message>
            <source>The bug report was saved without its screenshot. %1</source>
            <translation>Der Fehlerbericht wurde ohne sein Bildschirmfoto gespeichert. %1</translation>
        </message>
        <message>
            <source>No ghost is recorded in this run. %1</source>
            <translation>In diesem Lauf wird kein Geist aufgezeichnet. %1</translation>
        </message>
        <message>
            <source>... and %1 more notices not shown</source>
            <translation>... und %1 weitere Hinweise, die nicht angezeigt werden</translation>
        </message>
        <message>
            <source>No log file can be written in %1: %2</source>
            <translation>In %1 kann keine Protokolldatei geschrieben werden: %2</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot tell whether another copy is running on the user-data folder %1: %2. This copy leaves its settings files as they are: it mends, backs up and writes none of them, so settings changed here are not kept.</source>
            <translation>Diese Kopie von QueltEngine kann nicht erkennen, ob eine andere Kopie auf dem Benutzerdatenordner %1 läuft: %2. Diese Kopie lässt ihre Einstellungsdateien unverändert: Keine davon wird repariert, gesichert oder geschrieben, daher werden hier geänderte Einstellungen nicht behalten.</translation>
        </message>
        <message>
            <source>%1 is a link, and the lock file is never followed through a link</source>
            <translation>%1 ist ein Link, und die Sperrdatei wird nie über einen Link geöffnet</translation>
        </message>
        <message>
            <source>%1 is a folder</source>
            <translation>%1 ist ein Ordner</translation>
        </message>
        <message>
            <source>%1 is no regular file</source>
            <translation>%1 ist keine reguläre Datei</translation>
        </message>
        <message>
            <source>Cannot lock %1: %2</source>
            <translation>%1 kann nicht gesperrt werden: %2</translation>
        </message>
        <message>
            <source>No sound device could be opened: OpenAL Soft found none to play through (Failed to create OpenAL context.)</source>
            <translation>Es konnte kein Audiogerät geöffnet werden: OpenAL Soft hat keines zum Abspielen gefunden.</translation>
        </message>
        <message>
            <source>The sound device %1 cannot play: OpenAL Soft made no context on it (Failed to create OpenAL context.)</source>
            <translation>Das Audiogerät %1 kann nicht abspielen: OpenAL Soft konnte darauf keinen Wiedergabekontext anlegen.</translation>
        </message>
        <message>
            <source>The graphics driver %1 (OpenGL version %2) lacks %3, which the game's renderer needs.</source>
            <translation>Dem Grafiktreiber %1 (OpenGL-Version %2) fehlt %3, das der Renderer des Spiels benötigt.</translation>
        </message>
        <message>
            <source>A newer driver for the graphics card may have it. On a machine without such a graphics card, Mesa's zink driver running on lavapipe (Vulkan on the processor) provides it: start the game with the environment variables LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. On Debian 12 these drivers come from Debian's bookworm-backports suite: enable it, then install them as root with "apt-get install -t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers".</source>
            <translation>Ein neuerer Treiber für die Grafikkarte bietet es vielleicht. Auf einem Rechner ohne eine solche Grafikkarte bietet es Mesas Treiber zink auf lavapipe (Vulkan auf dem Prozessor): Starte das Spiel mit den Umgebungsvariablen LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. Unter Debian 12 kommen diese Treiber aus Debians Paketquelle bookworm-backports: Aktiviere sie und installiere die Treiber dann als root mit "apt-get install -t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers".</translation>
        </message>
        <message>
            <source>The engine data folder or the user-data folder has gone</source>
            <translation>Der Engine-Datenordner oder der Benutzerdatenordner ist verschwunden</translation>
        </message>
        <message>
            <source>The game flow %1 cannot start: %2</source>
            <translation>Der Spielablauf %1 kann nicht starten: %2</translation>
        </message>
        <message>
            <source>Missing required game file(s)</source>
            <translation>Benötigte Spieldatei(en) fehlen</translation>
        </message>
        <message>
            <source>The level file %1 cannot be played: %2</source>
            <translation>Die Leveldatei %1 kann nicht gespielt werden: %2</translation>
        </message>
        <message>
            <source>it is damaged or cut short (%1)</source>
            <translation>sie ist beschädigt oder abgeschnitten (%1)</translation>
        </message>
        <message>
            <source>EOF unexpectedly reached</source>
            <translation>Dateiende unerwartet erreicht</translation>
        </message>
        <message>
            <source>Decompression failed</source>
            <translation>Entpacken fehlgeschlagen</translation>
        </message>
        <message>
            <source>Decompressed size mismatch</source>
            <translation>Entpackte Größe stimmt nicht überein</translation>
        </message>
        <message>
            <source>its extension and its first bytes match no kind of level file that the engine reads</source>
            <translation>ihre Endung und ihre ersten Bytes passen zu keiner Art von Leveldatei, die die Engine liest</translation>
        </message>
        <message>
            <source>No level files %1 found in the user-data folder; import the game data in the launcher first</source>
            <translation>Keine Leveldateien %1 im Benutzerdatenordner gefunden; importiere zuerst die Spieldaten mit „Daten importieren“</translation>
        </message>
        <message>
            <source>No level files %1 found in %2; import the game data in the launcher first</source>
            <translation>Keine Leveldateien %1 in %2 gefunden; importiere zuerst die Spieldaten mit „Daten importieren“</translation>
        </message>
        <message>
            <source>its script %1 cannot be read: %2</source>
            <translation>sein Skript %1 kann nicht gelesen werden: %2</translation>
        </message>
        <message>
            <source>its script %1 cannot be read (%2)</source>
            <translation>sein Skript %1 kann nicht gelesen werden (%2)</translation>
        </message>
        <message>
            <source>its script %1 failed (%2)</source>
            <translation>sein Skript %1 ist fehlgeschlagen (%2)</translation>
        </message>
        <message>
            <source>its script %1 failed</source>
            <translation>sein Skript %1 ist fehlgeschlagen</translation>
        </message>
        <message>
            <source>required file not found</source>
            <translation>benötigte Datei nicht gefunden</translation>
        </message>
    </context>
</TS>
