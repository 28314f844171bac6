<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="fr_FR">
    <context>
        <name>DownloadProgress</name>
        <message>
            <source>Download Progress</source>
            <translation>Progression du téléchargement</translation>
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
            <translation>Jeu</translation>
        </message>
        <message>
            <source>TextLabel</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Launch</source>
            <translation>Lancer</translation>
        </message>
        <message>
            <source>Online</source>
            <translation>En ligne</translation>
        </message>
        <message>
            <source>Borderless Fullscreen (for streaming, with cursor and task bar)</source>
            <translation>Plein écran sans bordure (pour le streaming, avec curseur et barre des tâches)</translation>
        </message>
        <message>
            <source>Configuration</source>
            <translation>Configuration</translation>
        </message>
        <message>
            <source>Engine Version</source>
            <translation>Version du moteur</translation>
        </message>
        <message>
            <source>Data Location</source>
            <translation>Dossier des données</translation>
        </message>
        <message>
            <source>Engine Data Location</source>
            <translation>Dossier des données du moteur</translation>
        </message>
        <message>
            <source>Migrate from other installation</source>
            <translation>Migrer depuis une autre installation</translation>
        </message>
        <message>
            <source>Show Data Location</source>
            <translation>Afficher le dossier des données</translation>
        </message>
        <message>
            <source>Clear config</source>
            <translation>Effacer la configuration</translation>
        </message>
        <message>
            <source>Select Glidos Texture Pack</source>
            <translation>Choisir un pack de textures Glidos</translation>
        </message>
        <message>
            <source>Disable Glidos Texture Pack</source>
            <translation>Désactiver le pack de textures Glidos</translation>
        </message>
        <message>
            <source>Coop</source>
            <translation>Coop</translation>
        </message>
        <message>
            <source>Choose Your Ghost Color</source>
            <translation>Choisir la couleur de votre fantôme</translation>
        </message>
        <message>
            <source>Server</source>
            <translation>Serveur</translation>
        </message>
        <message>
            <source>coop.example.com:12345</source>
            <translation type="unfinished" />
        </message>
        <message>
            <source>Username</source>
            <translation>Nom d'utilisateur</translation>
        </message>
        <message>
            <source>Auth token</source>
            <translation>Jeton d'accès</translation>
        </message>
        <message>
            <source>Session ID</source>
            <translation>ID de session</translation>
        </message>
        <message>
            <source>Validate</source>
            <translation>Vérifier</translation>
        </message>
        <message>
            <source>E&amp;xit</source>
            <translation>&amp;Quitter</translation>
        </message>
    </context>
    <context>
        <name>launcher::DownloadProgress</name>
        <message>
            <source>Soundtrack Not Downloaded</source>
            <translation>Bande-son non téléchargée</translation>
        </message>
        <message>
            <source>The soundtrack could not be downloaded: %1

The game plays without its music. To get the soundtrack later, press "Import Data" for this game again while connected to the Internet.</source>
            <translation>La bande-son n'a pas pu être téléchargée : %1

Le jeu se joue sans sa musique. Pour obtenir la bande-son plus tard, appuyez de nouveau sur « Importer les données » pour ce jeu avec une connexion à Internet.</translation>
        </message>
        <message>
            <source>the server answered with the HTTP status %1</source>
            <translation>le serveur a répondu avec le statut HTTP %1</translation>
        </message>
    </context>
    <context>
        <name>launcher::MainWindow</name>
        <message>
            <source>Data Imported</source>
            <translation>Données importées</translation>
        </message>
        <message>
            <source>Game Data has been imported.</source>
            <translation>Les données de jeu ont été importées.</translation>
        </message>
        <message>
            <source>No Data Imported</source>
            <translation>Aucune donnée importée</translation>
        </message>
        <message>
            <source>No game data was found in the chosen source; nothing was imported.</source>
            <translation>Aucune donnée de jeu n'a été trouvée dans la source choisie ; rien n'a été importé.</translation>
        </message>
        <message>
            <source>Data Partly Imported</source>
            <translation>Données partiellement importées</translation>
        </message>
        <message>
            <source>Extraction Error</source>
            <translation>Erreur d'extraction</translation>
        </message>
        <message>
            <source>Copy Failed</source>
            <translation>Échec de la copie</translation>
        </message>
        <message>
            <source>Continue Manually</source>
            <translation>Continuer manuellement</translation>
        </message>
        <message>
            <source>Could not open %1 as an archive: %2</source>
            <translation>Impossible d'ouvrir %1 comme archive : %2</translation>
        </message>
        <message>
            <source>Could not find game data in archive.</source>
            <translation>Aucune donnée de jeu trouvée dans l'archive.</translation>
        </message>
        <message>
            <source>Game Data has been imported, except for these entries, which were skipped:
%1</source>
            <translation>Les données de jeu ont été importées, sauf ces entrées, qui ont été ignorées :
%1</translation>
        </message>
        <message>
            <source>Game Data has been imported, except for %2 entries, which were skipped. The first ones:
%1</source>
            <translation>Les données de jeu ont été importées, sauf %2 entrées, qui ont été ignorées. Les premières :
%1</translation>
        </message>
        <message>
            <source>No game data could be imported; these entries were skipped:
%1</source>
            <translation>Aucune donnée de jeu n'a pu être importée ; ces entrées ont été ignorées :
%1</translation>
        </message>
        <message>
            <source>No game data could be imported; %2 entries were skipped. The first ones:
%1</source>
            <translation>Aucune donnée de jeu n'a pu être importée ; %2 entrées ont été ignorées. Les premières :
%1</translation>
        </message>
        <message>
            <source>The game data could not be imported: %1</source>
            <translation>Les données de jeu n'ont pas pu être importées : %1</translation>
        </message>
        <message>
            <source>Image Found</source>
            <translation>Image trouvée</translation>
        </message>
        <message>
            <source>Import from found image?</source>
            <translation>Importer depuis l'image trouvée ?</translation>
        </message>
        <message>
            <source>A game data image has been found at %1. Do you want to use this image or continue manually?</source>
            <translation>Une image des données de jeu a été trouvée dans %1. Voulez-vous utiliser cette image ou continuer manuellement ?</translation>
        </message>
        <message>
            <source>Use Image</source>
            <translation>Utiliser l'image</translation>
        </message>
        <message>
            <source>ZorvATI Found</source>
            <translation>ZorvATI trouvé</translation>
        </message>
        <message>
            <source>Import from found ZorvATI installation?</source>
            <translation>Importer depuis l'installation ZorvATI trouvée ?</translation>
        </message>
        <message>
            <source>A ZorvATI installation has been found at %1. Do you want to use this installation or continue manually?</source>
            <translation>Une installation ZorvATI a été trouvée dans %1. Voulez-vous utiliser cette installation ou continuer manuellement ?</translation>
        </message>
        <message>
            <source>Use ZorvATI installation</source>
            <translation>Utiliser l'installation ZorvATI</translation>
        </message>
        <message>
            <source>Select Zorvanek 1 Data</source>
            <translation>Choisir les données de Zorvanek 1</translation>
        </message>
        <message>
            <source>Game Data Files (zorv.exe ZORV.EXE zorvati.exe GAME.DAT)</source>
            <translation>Fichiers de jeu (zorv.exe ZORV.EXE zorvati.exe GAME.DAT)</translation>
        </message>
        <message>
            <source>Failed to copy %1 to %2</source>
            <translation>Impossible de copier %1 vers %2</translation>
        </message>
        <message>
            <source>Select Archive</source>
            <translation>Choisir une archive</translation>
        </message>
        <message>
            <source>ZIP Archive (*.zip)</source>
            <translation>Archive ZIP (*.zip)</translation>
        </message>
        <message>
            <source>The data could not be migrated: %1</source>
            <translation>Les données n'ont pas pu être migrées : %1</translation>
        </message>
        <message>
            <source>Data Migrated</source>
            <translation>Données migrées</translation>
        </message>
        <message>
            <source>Your old data has been migrated.</source>
            <translation>Vos anciennes données ont été migrées.</translation>
        </message>
        <message>
            <source>Select Other QueltEngine/TavrelEngine Installation</source>
            <translation>Choisir une autre installation QueltEngine/TavrelEngine</translation>
        </message>
        <message>
            <source>QueltEngine/TavrelEngine files (queltengine.exe tavrelengine.exe config.yaml)</source>
            <translation>Fichiers QueltEngine/TavrelEngine (queltengine.exe tavrelengine.exe config.yaml)</translation>
        </message>
        <message>
            <source>Data Migration</source>
            <translation>Migration des données</translation>
        </message>
        <message>
            <source>Overwrite Existing Data?</source>
            <translation>Écraser les données existantes ?</translation>
        </message>
        <message>
            <source>Decide to keep already existing ghosts, savegames, etc. in this installation. If you decide to overwrite already existing files, the data will be lost.</source>
            <translation>Choisissez de conserver ou non les fantômes, sauvegardes, etc. déjà présents dans cette installation. Si vous écrasez les fichiers existants, ces données seront perdues.</translation>
        </message>
        <message>
            <source>Overwrite</source>
            <translation>Écraser</translation>
        </message>
        <message>
            <source>Don't overwrite</source>
            <translation>Ne pas écraser</translation>
        </message>
        <message>
            <source>The soundtrack could not be extracted: %1</source>
            <translation>La bande-son n'a pas pu être extraite : %1</translation>
        </message>
        <message>
            <source>Soundtrack Not Installed</source>
            <translation>Bande-son non installée</translation>
        </message>
        <message>
            <source>No game data folder received the soundtrack. Import the game data first, then try again.</source>
            <translation>Aucun dossier de données de jeu n'a reçu la bande-son. Importez d'abord les données de jeu, puis réessayez.</translation>
        </message>
        <message>
            <source>Soundtrack Downloaded</source>
            <translation>Bande-son téléchargée</translation>
        </message>
        <message>
            <source>The Soundtrack has been downloaded successfully.</source>
            <translation>La bande-son a été téléchargée avec succès.</translation>
        </message>
        <message>
            <source>This game flow cannot be launched: its folder name %1 holds bytes that are no UTF-8 text or characters that do not print. Rename the folder to play it.</source>
            <translation>Ce déroulement de jeu ne peut pas être lancé : le nom de son dossier %1 contient des octets qui ne sont pas du texte UTF-8 ou des caractères non imprimables. Renommez le dossier pour y jouer.</translation>
        </message>
        <message>
            <source>Initial Setup</source>
            <translation>Configuration initiale</translation>
        </message>
        <message>
            <source>Data Folder Not Found</source>
            <translation>Dossier des données introuvable</translation>
        </message>
        <message>
            <source>It seems you're running QueltEngine for the first time. Please select where you want to store your game data.</source>
            <translation>Vous semblez lancer QueltEngine pour la première fois. Veuillez choisir où enregistrer vos données de jeu.</translation>
        </message>
        <message>
            <source>Portable</source>
            <translation>Portable</translation>
        </message>
        <message>
            <source>In my Home Directory</source>
            <translation>Dans mon dossier personnel</translation>
        </message>
        <message>
            <source>Data Folder Created</source>
            <translation>Dossier des données créé</translation>
        </message>
        <message>
            <source>A game data folder was created in your home directory.</source>
            <translation>Un dossier des données de jeu a été créé dans votre dossier personnel.</translation>
        </message>
        <message>
            <source>Data Folder Not Created</source>
            <translation>Dossier des données non créé</translation>
        </message>
        <message>
            <source>The game data folder could not be created: %1</source>
            <translation>Le dossier des données de jeu n'a pas pu être créé : %1</translation>
        </message>
        <message>
            <source>Import Data</source>
            <translation>Importer les données</translation>
        </message>
        <message>
            <source>By %1</source>
            <translation>Par %1</translation>
        </message>
        <message>
            <source>New version available: &lt;a href="%3"&gt;%1&lt;/a&gt; (you are running version &lt;a href="%4"&gt;v%2&lt;/a&gt;)</source>
            <translation>Nouvelle version disponible : &lt;a href="%3"&gt;%1&lt;/a&gt; (vous utilisez la version &lt;a href="%4"&gt;v%2&lt;/a&gt;)</translation>
        </message>
        <message>
            <source>Invalid Co-op Settings</source>
            <translation>Paramètres coop invalides</translation>
        </message>
        <message>
            <source>The co-op settings in %1 could not be read: %2
They are replaced when you press Launch.</source>
            <translation>Les paramètres coop de %1 n'ont pas pu être lus : %2
Ils seront remplacés quand vous appuierez sur Lancer.</translation>
        </message>
        <message>
            <source>Co-op Settings Not Saved</source>
            <translation>Paramètres coop non enregistrés</translation>
        </message>
        <message>
            <source>The co-op settings could not be saved: %1</source>
            <translation>Les paramètres coop n'ont pas pu être enregistrés : %1</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are: the configuration is not cleared.</source>
            <translation>Cette copie de QueltEngine ne peut pas verrouiller le dossier de données utilisateur %1 ; elle ne peut donc pas savoir si une autre copie l'utilise, et laisse ses fichiers de paramètres tels quels : la configuration n'est pas effacée.</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are: nothing is migrated.</source>
            <translation>Cette copie de QueltEngine ne peut pas verrouiller le dossier de données utilisateur %1 ; elle ne peut donc pas savoir si une autre copie l'utilise, et laisse ses fichiers de paramètres tels quels : rien n'est migré.</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: another copy of QueltEngine is running on the user-data folder %1, and this copy leaves its settings files as they are. Close the other copy first.</source>
            <translation>Les paramètres coop ne sont pas enregistrés : une autre copie de QueltEngine utilise le dossier de données utilisateur %1, et cette copie laisse ses fichiers de paramètres tels quels. Fermez d'abord l’autre copie.</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: this copy of QueltEngine cannot lock the user-data folder %1, so it cannot tell whether another copy is running there, and leaves its settings files as they are.</source>
            <translation>Les paramètres coop ne sont pas enregistrés : cette copie de QueltEngine ne peut pas verrouiller le dossier de données utilisateur %1 ; elle ne peut donc pas savoir si une autre copie l'utilise, et laisse ses fichiers de paramètres tels quels.</translation>
        </message>
        <message>
            <source>Valid Connection Settings</source>
            <translation>Paramètres de connexion valides</translation>
        </message>
        <message>
            <source>Your configuration seems valid. However, no attempt was made to check against the server that it will actually work.</source>
            <translation>Votre configuration semble valide. Il n'a cependant pas été vérifié auprès du serveur qu'elle fonctionne réellement.</translation>
        </message>
        <message>
            <source>Ensure you enter your server address only containing the domain name and the port, for example like '%1'.</source>
            <translation>Saisissez l'adresse du serveur avec uniquement le nom de domaine et le port, par exemple '%1'.</translation>
        </message>
        <message>
            <source>Please fill in your username.</source>
            <translation>Veuillez saisir votre nom d'utilisateur.</translation>
        </message>
        <message>
            <source>Invalid auth token, make sure you copied it from the website. This is NOT your password.</source>
            <translation>Jeton d'accès invalide, vérifiez que vous l'avez copié depuis le site web. Ce n'est PAS votre mot de passe.</translation>
        </message>
        <message>
            <source>Invalid session ID, make sure you copied it from the website.</source>
            <translation>ID de session invalide, vérifiez que vous l'avez copié depuis le site web.</translation>
        </message>
        <message>
            <source>Invalid Connection Settings</source>
            <translation>Paramètres de connexion invalides</translation>
        </message>
        <message>
            <source>Clear Config</source>
            <translation>Effacer la configuration</translation>
        </message>
        <message>
            <source>The configuration could not be deleted: %1</source>
            <translation>La configuration n'a pas pu être supprimée : %1</translation>
        </message>
        <message>
            <source>The configuration is cleared. If you still have problems, make sure you have imported the game data and that you're not running on an Intel GPU.</source>
            <translation>La configuration est effacée. Si les problèmes persistent, vérifiez que les données de jeu sont importées et que vous n'utilisez pas un GPU Intel.</translation>
        </message>
        <message>
            <source>Not Configured</source>
            <translation>Non configuré</translation>
        </message>
        <message>
            <source>To be able to configure a texture pack, you need to start the engine once.</source>
            <translation>Pour configurer un pack de textures, vous devez lancer le moteur une fois.</translation>
        </message>
        <message>
            <source>Texture Pack Type</source>
            <translation>Type de pack de textures</translation>
        </message>
        <message>
            <source>Please select Texture Pack Type</source>
            <translation>Veuillez choisir le type de pack de textures</translation>
        </message>
        <message>
            <source>Please select what type of texture pack you want to activate. If your texture pack contains a equiv.txt file, use the first option. If your texture pack contains a series of folders which are made of 32 numbers and letters, use the second one.</source>
            <translation>Veuillez choisir le type de pack de textures à activer. Si votre pack contient un fichier equiv.txt, choisissez la première option. S'il contient une série de dossiers dont les noms comptent 32 chiffres et lettres, choisissez la seconde.</translation>
        </message>
        <message>
            <source>Folders</source>
            <translation>Dossiers</translation>
        </message>
        <message>
            <source>Texture Pack Main File</source>
            <translation>Fichier principal du pack de textures</translation>
        </message>
        <message>
            <source>In the following dialog, select a file from the top-most directory of the texture pack.</source>
            <translation>Dans la fenêtre suivante, choisissez un fichier du dossier le plus haut du pack de textures.</translation>
        </message>
        <message>
            <source>Select Glidos Texture Pack Main File</source>
            <translation>Choisir le fichier principal du pack de textures Glidos</translation>
        </message>
        <message>
            <source>Texture Pack Main File (equiv.txt)</source>
            <translation>Fichier principal du pack de textures (equiv.txt)</translation>
        </message>
        <message>
            <source>Invalid Config</source>
            <translation>Configuration invalide</translation>
        </message>
        <message>
            <source>Your configuration file is invalid. Reset your configuration.</source>
            <translation>Votre fichier de configuration est invalide. Réinitialisez votre configuration.</translation>
        </message>
        <message>
            <source>Configuration Not Saved</source>
            <translation>Configuration non enregistrée</translation>
        </message>
        <message>
            <source>The configuration could not be written: %1</source>
            <translation>La configuration n'a pas pu être écrite : %1</translation>
        </message>
        <message>
            <source>Abort</source>
            <translation>Abandonner</translation>
        </message>
        <message>
            <source>Your username is too long: at most %1 bytes fit.</source>
            <translation>Votre nom d'utilisateur est trop long : il tient en %1 octets au plus.</translation>
        </message>
        <message>
            <source>Playing Offline</source>
            <translation>Partie hors ligne</translation>
        </message>
        <message>
            <source>"Online" is ticked, but the co-op settings cannot be used: %1

The game starts offline. Correct the co-op settings and launch again to play online.</source>
            <translation>« En ligne » est coché, mais les paramètres coop ne peuvent pas être utilisés : %1

Le jeu démarre hors ligne. Corrigez les paramètres coop et relancez pour jouer en ligne.</translation>
        </message>
        <message>
            <source>The co-op settings could not all be read:%1</source>
            <translation>Les paramètres coop n'ont pas tous pu être lus :%1</translation>
        </message>
        <message>
            <source>The co-op settings are not saved: %1 could not be read or replaced safely and is left as it is.</source>
            <translation>Les paramètres coop ne sont pas enregistrés : %1 n'a pas pu être lu ou remplacé sans risque et reste tel quel.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files as they are, so the configuration is not cleared. Close the other copy first.</source>
            <translation>Une autre copie de QueltEngine utilise le dossier des données %1. Cette copie laisse ses fichiers de paramètres tels quels, la configuration n'est donc pas effacée. Fermez d'abord l'autre copie.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the user-data folder %1. This copy leaves its settings files as they are, so nothing is migrated. Close the other copy first.</source>
            <translation>Une autre copie de QueltEngine utilise le dossier des données %1. Cette copie laisse ses fichiers de paramètres tels quels, rien n'est donc migré. Fermez d'abord l'autre copie.</translation>
        </message>
    </context>
    <context>
        <name>launcher</name>
        <message>
            <source>The game stopped because of its data or configuration.</source>
            <translation>Le jeu s'est arrêté à cause de ses données ou de sa configuration.</translation>
        </message>
        <message>
            <source>The game could not start.</source>
            <translation>Le jeu n'a pas pu démarrer.</translation>
        </message>
        <message>
            <source>The game went on without some settings or files it could not read, use or keep.</source>
            <translation>Le jeu a continué sans certains paramètres ou fichiers qu'il n'a pas pu lire, utiliser ou conserver.</translation>
        </message>
        <message>
            <source>The log file cannot be written; the program goes on and logs to the terminal only.</source>
            <translation>Le fichier journal ne peut pas être écrit ; le programme continue et écrit son journal dans le terminal uniquement.</translation>
        </message>
        <message>
            <source>The game cannot start: the graphics driver lacks a feature the game needs.</source>
            <translation>Le jeu ne peut pas démarrer : il manque au pilote graphique une fonction dont le jeu a besoin.</translation>
        </message>
        <message>
            <source>Another copy of QueltEngine is running on the same user-data folder.</source>
            <translation>Une autre copie de QueltEngine utilise le même dossier des données.</translation>
        </message>
        <message>
            <source>This copy leaves the settings files in %1 as they are: it mends, backs up and writes none of them, so settings changed here are not kept. Close the other copy and start this one again to keep them.</source>
            <translation>Cette copie laisse les fichiers de paramètres de %1 tels quels : elle n'en répare, n'en sauvegarde et n'en écrit aucun, les paramètres modifiés ici ne sont donc pas conservés. Fermez l'autre copie et redémarrez celle-ci pour les conserver.</translation>
        </message>
        <message>
            <source>The last run ended before it could tell you the following.</source>
            <translation>La dernière session s'est terminée avant de pouvoir vous dire ce qui suit.</translation>
        </message>
        <message>
            <source>The log files (queltengine.*.log) are in %1</source>
            <translation>Les fichiers journaux (queltengine.*.log) se trouvent dans %1</translation>
        </message>
        <message>
            <source>The game cannot start: no sound device could be opened.</source>
            <translation>Le jeu ne peut pas démarrer : aucun périphérique audio n'a pu être ouvert.</translation>
        </message>
        <message>
            <source>Connect or switch on a sound device (or start the system's sound server) and press Launch again. To play without sound, start the game with the environment variable ALSOFT_DRIVERS=null set, as scripts/run.sh does on a machine without a sound device.</source>
            <translation>Branchez ou allumez un périphérique audio (ou démarrez le serveur audio du système), puis appuyez de nouveau sur Lancer. Pour jouer sans son, démarrez le jeu avec la variable d'environnement ALSOFT_DRIVERS=null, comme le fait scripts/run.sh sur une machine sans périphérique audio.</translation>
        </message>
        <message>
            <source>The user-data folder cannot be locked, so another copy of QueltEngine may be using it.</source>
            <translation>Le dossier des données utilisateur ne peut pas être verrouillé ; une autre copie de QueltEngine l'utilise peut-être.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it keeps could not be written.</source>
            <translation>Le jeu s’est arrêté : un fichier ou un dossier qu’il conserve n’a pas pu être écrit.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it reads could not be read.</source>
            <translation>Le jeu s’est arrêté : un fichier ou un dossier qu’il lit n’a pas pu être lu.</translation>
        </message>
        <message>
            <source>The game stopped: a file or folder it needs could not be used.</source>
            <translation>Le jeu s’est arrêté : un fichier ou un dossier dont il a besoin n’a pas pu être utilisé.</translation>
        </message>
    </context>
    <context>
        <name>launcher::details</name>
        <message>
            <source>%1 is a folder; the default settings are used, and no settings can be kept until it is moved away</source>
            <translation>%1 est un dossier ; les paramètres par défaut sont utilisés, et aucun paramètre ne peut être conservé tant qu'il n'est pas déplacé</translation>
        </message>
        <message>
            <source>%1 is no regular file; the default settings are used, and no settings can be kept until it is moved away</source>
            <translation>%1 n'est pas un fichier ordinaire ; les paramètres par défaut sont utilisés, et aucun paramètre ne peut être conservé tant qu'il n'est pas déplacé</translation>
        </message>
        <message>
            <source>%1; the default settings are used, and the file is left as it is</source>
            <translation>%1 ; les paramètres par défaut sont utilisés, et le fichier est laissé tel quel</translation>
        </message>
        <message>
            <source>%1; the file could not be read, so every setting has taken its default</source>
            <translation>%1 ; le fichier n'a pas pu être lu, chaque paramètre a donc pris sa valeur par défaut</translation>
        </message>
        <message>
            <source>%1; the default is used</source>
            <translation>%1 ; la valeur par défaut est utilisée</translation>
        </message>
        <message>
            <source>The file as it was is kept as %1</source>
            <translation>Le fichier tel qu'il était est conservé sous %1</translation>
        </message>
        <message>
            <source>Cannot keep %1 as a backup (%2); the file is left as it is</source>
            <translation>Impossible de conserver une copie de sauvegarde de %1 (%2) ; le fichier est laissé tel quel</translation>
        </message>
        <message>
            <source>%1; the file is left as it is</source>
            <translation>%1 ; le fichier est laissé tel quel</translation>
        </message>
        <message>
            <source>%1, key %2: %3</source>
            <translation>%1, clé %2 : %3</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1 : %2</translation>
        </message>
        <message>
            <source>%1, line %2, column %3: %4</source>
            <translation>%1, ligne %2, colonne %3 : %4</translation>
        </message>
        <message>
            <source>%1, %2 bytes, more than the %3 a document may hold</source>
            <translation>%1, %2 octets, plus que les %3 qu'un document peut contenir</translation>
        </message>
        <message>
            <source>Could not write the configuration: %1; the settings changed in this run are not kept</source>
            <translation>Impossible d'écrire la configuration : %1 ; les paramètres modifiés pendant cette session ne sont pas conservés</translation>
        </message>
        <message>
            <source>Cannot open %1: %2</source>
            <translation>Impossible d'ouvrir %1 : %2</translation>
        </message>
        <message>
            <source>Cannot read %1: it is no regular file</source>
            <translation>Impossible de lire %1 : ce n'est pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a folder, not a file</source>
            <translation>Impossible de lire %1 : c'est un dossier, pas un fichier</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a named pipe, not a regular file</source>
            <translation>Impossible de lire %1 : c'est un tube nommé, pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a socket, not a regular file</source>
            <translation>Impossible de lire %1 : c'est un socket, pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a device, not a regular file</source>
            <translation>Impossible de lire %1 : c'est un périphérique, pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>Cannot read %1: it is a symbolic link, and this file of the game's own is not read through one</source>
            <translation>Impossible de lire %1 : c'est un lien symbolique, et ce fichier du jeu n'est jamais lu à travers un lien</translation>
        </message>
        <message>
            <source>Cannot read %1: %2</source>
            <translation>Impossible de lire %1 : %2</translation>
        </message>
        <message>
            <source>Cannot write %1: it is a symbolic link, and this file is never written through one</source>
            <translation>Impossible d'écrire %1 : c'est un lien symbolique, et ce fichier n'est jamais écrit à travers un lien</translation>
        </message>
        <message>
            <source>Cannot write %1: it is no regular file, none of this program's, and is left as it is</source>
            <translation>Impossible d'écrire %1 : ce n'est pas un fichier ordinaire, il n'appartient pas à ce programme et il est laissé tel quel</translation>
        </message>
        <message>
            <source>Cannot write %1: %2</source>
            <translation>Impossible d'écrire %1 : %2</translation>
        </message>
        <message>
            <source>Cannot replace %1: %2</source>
            <translation>Impossible de remplacer %1 : %2</translation>
        </message>
        <message>
            <source>Cannot query %1: %2</source>
            <translation>Impossible de connaître l'état de %1 : %2</translation>
        </message>
        <message>
            <source>The folder %1 cannot be written: %2</source>
            <translation>Impossible d'écrire dans le dossier %1 : %2</translation>
        </message>
        <message>
            <source>The folder %1 cannot be made: %2</source>
            <translation>Impossible de créer le dossier %1 : %2</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be used: %3</source>
            <translation>%1 ou %2 ne peut pas être utilisé : %3</translation>
        </message>
        <message>
            <source>%1 cannot be used: %2</source>
            <translation>%1 ne peut pas être utilisé : %2</translation>
        </message>
        <message>
            <source>The game file %1 is a folder, not a file.</source>
            <translation>Le fichier de jeu %1 est un dossier, pas un fichier.</translation>
        </message>
        <message>
            <source>The game file %1 is a named pipe, not a file.</source>
            <translation>Le fichier de jeu %1 est un tube nommé, pas un fichier.</translation>
        </message>
        <message>
            <source>The game file %1 is a device, not a file.</source>
            <translation>Le fichier de jeu %1 est un périphérique, pas un fichier.</translation>
        </message>
        <message>
            <source>The game file %1 is a socket, not a file.</source>
            <translation>Le fichier de jeu %1 est un socket, pas un fichier.</translation>
        </message>
        <message>
            <source>%1 (a link to %2)</source>
            <translation>%1 (un lien vers %2)</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be read: %3</source>
            <translation>%1 ou %2 ne peut pas être lu : %3</translation>
        </message>
        <message>
            <source>%1 cannot be read: %2</source>
            <translation>%1 ne peut pas être lu : %2</translation>
        </message>
        <message>
            <source>%1 or %2 cannot be written: %3</source>
            <translation>%1 ou %2 ne peut pas être écrit : %3</translation>
        </message>
        <message>
            <source>%1 cannot be written: %2</source>
            <translation>%1 ne peut pas être écrit : %2</translation>
        </message>
        <message>
            <source>%1 is not in the range %2 to %3</source>
            <translation>%1 n'est pas dans la plage de %2 à %3</translation>
        </message>
        <message>
            <source>expected %1, but got %2</source>
            <translation>on attendait %1, mais on a trouvé %2</translation>
        </message>
        <message>
            <source>expected %1</source>
            <translation>on attendait %1</translation>
        </message>
        <message>
            <source>on or off (1 or 0)</source>
            <translation>activé ou désactivé (1 ou 0)</translation>
        </message>
        <message>
            <source>a whole number from %1 to %2</source>
            <translation>un nombre entier de %1 à %2</translation>
        </message>
        <message>
            <source>a number from %1 to %2</source>
            <translation>un nombre de %1 à %2</translation>
        </message>
        <message>
            <source>a number</source>
            <translation>un nombre</translation>
        </message>
        <message>
            <source>text</source>
            <translation>du texte</translation>
        </message>
        <message>
            <source>one of the names: %1</source>
            <translation>l'un des noms : %1</translation>
        </message>
        <message>
            <source>a map</source>
            <translation>une table de correspondance (map)</translation>
        </message>
        <message>
            <source>a sequence</source>
            <translation>une liste (séquence)</translation>
        </message>
        <message>
            <source>a scalar</source>
            <translation>une valeur simple</translation>
        </message>
        <message>
            <source>nothing</source>
            <translation>rien</translation>
        </message>
        <message>
            <source>Node %1 not defined</source>
            <translation>L'entrée %1 est absente</translation>
        </message>
        <message>
            <source>expected a map of the two keys key and value</source>
            <translation>on attendait une table de correspondance avec les deux clés key et value</translation>
        </message>
        <message>
            <source>expected a sequence of %1 elements, but got %2</source>
            <translation>on attendait une liste de %1 éléments, mais on en a trouvé %2</translation>
        </message>
        <message>
            <source>expected %1 characters 0 or 1, but got %2</source>
            <translation>on attendait %1 caractères 0 ou 1, mais on a trouvé %2</translation>
        </message>
        <message>
            <source>expected an element, but got the null value</source>
            <translation>on attendait un élément, mais on a trouvé la valeur nulle</translation>
        </message>
        <message>
            <source>expected the ratio %1, but got %2</source>
            <translation>on attendait le rapport %1, mais on a trouvé %2</translation>
        </message>
        <message>
            <source>Expected tag %1, but got no tag</source>
            <translation>On attendait l'étiquette %1, mais il n'y en a aucune</translation>
        </message>
        <message>
            <source>Expected tag %1, but got %2</source>
            <translation>On attendait l'étiquette %1, mais on a trouvé %2</translation>
        </message>
        <message>
            <source>aliases are not supported</source>
            <translation>les alias ne sont pas pris en charge</translation>
        </message>
        <message>
            <source>quoted value without its closing quote</source>
            <translation>valeur entre guillemets sans guillemet fermant</translation>
        </message>
        <message>
            <source>keys must be scalars</source>
            <translation>les clés doivent être des valeurs simples</translation>
        </message>
        <message>
            <source>more than one root node</source>
            <translation>plus d'un nœud racine</translation>
        </message>
        <message>
            <source>more than %1 nodes</source>
            <translation>plus de %1 nœuds</translation>
        </message>
        <message>
            <source>The texture cache cannot be kept: %1; the levels are played all the same, each building its textures anew</source>
            <translation>Le cache des textures ne peut pas être conservé : %1 ; les niveaux se jouent quand même, chacun reconstruisant ses textures</translation>
        </message>
        <message>
            <source>%1, key %2: the texture pack folder %3 cannot be looked at (%4); this run goes without the texture pack, and the setting is kept</source>
            <translation>%1, clé %2 : le dossier du pack de textures %3 ne peut pas être examiné (%4) ; cette session se passe du pack de textures, et le paramètre est conservé</translation>
        </message>
        <message>
            <source>The recorded ghost of %1 is not kept: another copy of the game is running and holds the folder %2, where it keeps the ghosts</source>
            <translation>Le fantôme enregistré de %1 n'est pas conservé : une autre copie du jeu est en cours d'exécution et détient le dossier %2, où elle conserve les fantômes</translation>
        </message>
        <message>
            <source>The bug report was not saved. %1</source>
            <translation>Le rapport de bug n'a pas été enregistré. %1</translation>
        </message>
        <message>
            <source>The game was not saved: an internal error occurred; see the log.</source>
            <translation>La partie n'a pas été sauvegardée : une erreur interne s'est produite ; voir le journal.</translation>
        </message>
        <message>
            <source>The game was not saved. %1</source>
            <translation>La partie n'a pas été sauvegardée. %1</translation>
        </message>
        <message>
            <source>%1 is a symbolic link; savegames are never written through one, so it is left as it is</source>
            <translation>%1 est un lien symbolique ; les sauvegardes ne sont jamais écrites à travers un lien, il est donc laissé tel quel</translation>
        </message>
        <message>
            <source>%1 is a folder; savegames are never written over one, so it is left as it is</source>
            <translation>%1 est un dossier ; les sauvegardes ne sont jamais écrites par-dessus, il est donc laissé tel quel</translation>
        </message>
        <message>
            <source>%1 is a named pipe; savegames are never written over one, so it is left as it is</source>
            <translation>%1 est un tube nommé ; les sauvegardes ne sont jamais écrites par-dessus, il est donc laissé tel quel</translation>
        </message>
        <message>
            <source>%1 is a device; savegames are never written over one, so it is left as it is</source>
            <translation>%1 est un périphérique ; les sauvegardes ne sont jamais écrites par-dessus, il est donc laissé tel quel</translation>
        </message>
        <message>
            <source>%1 is a socket; savegames are never written over one, so it is left as it is</source>
            <translation>%1 est un socket ; les sauvegardes ne sont jamais écrites par-dessus, il est donc laissé tel quel</translation>
        </message>
        <message>
            <source>%1 holds the save that failed; the file it held before is kept as %2, as it could not be put back: %3</source>
            <translation>%1 contient la sauvegarde qui a échoué ; le fichier qu'il contenait auparavant est conservé sous %2, car il n'a pas pu être remis en place : %3</translation>
        </message>
        <message>
            <source>%1 holds the save that failed and could not be removed: %2</source>
            <translation>%1 contient la sauvegarde qui a échoué et n'a pas pu être supprimé : %2</translation>
        </message>
        <message>
            <source>%1 cannot be replaced: %2</source>
            <translation>%1 ne peut pas être remplacé : %2</translation>
        </message>
        <message>
            <source>Saves are not kept in %1: another copy of the game is using the user-data folder, or its lock could not be taken</source>
            <translation>Les sauvegardes ne sont pas conservées dans %1 : une autre copie du jeu utilise le dossier des données utilisateur, ou son verrou n'a pas pu être pris</translation>
        </message>
        <message>
            <source>The screenshot was not saved. %1</source>
            <translation>La capture d'écran n'a pas été enregistrée. %1</translation>
        </message>
        <message>
            <source>%1 cannot be written.</source>
            <translation>%1 ne peut pas être écrit.</translation>
        </message>
        <message>
            <source>The bug report was saved without its screenshot. %1</source>
            <translation>Le rapport de bug a été enregistré sans sa capture d'écran. %1</translation>
        </message>
        <message>
            <source>No ghost is recorded in this run. %1</source>
            <translation>Aucun fantôme n'est enregistré pendant cette session. %1</translation>
        </message>
        <message>
            <source>... and %1 more notices not shown</source>
            <translation>... et %1 autres avis non affichés</translation>
        </message>
        <message>
            <source>No log file can be written in %1: %2</source>
            <translation>Aucun fichier journal ne peut être écrit dans %1 : %2</translation>
        </message>
        <message>
            <source>This copy of QueltEngine cannot tell whether another copy is running on the user-data folder %1: %2. This copy leaves its settings files as they are: it mends, backs up and writes none of them, so settings changed here are not kept.</source>
            <translation>Cette copie de QueltEngine ne peut pas savoir si une autre copie utilise le dossier des données utilisateur %1 : %2. Cette copie laisse ses fichiers de paramètres tels quels : elle n'en répare, n'en sauvegarde et n'en écrit aucun, donc les paramètres modifiés ici ne sont pas conservés.</translation>
        </message>
        <message>
            <source>%1 is a link, and the lock file is never followed through a link</source>
            <translation>%1 est un lien, et le fichier de verrou n'est jamais suivi à travers un lien</translation>
        </message>
        <message>
            <source>%1 is a folder</source>
            <translation>%1 est un dossier</translation>
        </message>
        <message>
            <source>%1 is no regular file</source>
            <translation>%1 n'est pas un fichier ordinaire</translation>
        </message>
        <message>
            <source>Cannot lock %1: %2</source>
            <translation>Impossible de verrouiller %1 : %2</translation>
        </message>
        <message>
            <source>No sound device could be opened: OpenAL Soft found none to play through (Failed to create OpenAL context.)</source>
            <translation>Aucun périphérique audio n'a pu être ouvert : OpenAL Soft n'en a trouvé aucun pour la lecture.</translation>
        </message>
        <message>
            <source>The sound device %1 cannot play: OpenAL Soft made no context on it (Failed to create OpenAL context.)</source>
            <translation>Le périphérique audio %1 ne peut pas jouer : OpenAL Soft n'a pu y créer aucun contexte de lecture.</translation>
        </message>
        <message>
            <source>The graphics driver %1 (OpenGL version %2) lacks %3, which the game's renderer needs.</source>
            <translation>Il manque au pilote graphique %1 (version OpenGL %2) %3, dont le moteur de rendu du jeu a besoin.</translation>
        </message>
        <message>
            <source>A newer driver for the graphics card may have it. On a machine without such a graphics card, Mesa's zink driver running on lavapipe (Vulkan on the processor) provides it: start the game with the environment variables LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. On Debian 12 these drivers come from Debian's bookworm-backports suite: enable it, then install them as root with "apt-get install -t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers".</source>
            <translation>Un pilote plus récent pour la carte graphique l'offre peut-être. Sur une machine sans une telle carte graphique, le pilote zink de Mesa fonctionnant sur lavapipe (Vulkan sur le processeur) l'offre : lancez le jeu avec les variables d'environnement LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=zink. Sous Debian 12, ces pilotes viennent de la suite bookworm-backports de Debian : activez-la, puis installez-les en tant que root avec "apt-get install -t bookworm-backports libgl1-mesa-dri libglx-mesa0 libegl-mesa0 mesa-libgallium mesa-vulkan-drivers".</translation>
        </message>
        <message>
            <source>The engine data folder or the user-data folder has gone</source>
            <translation>Le dossier des données du moteur ou le dossier des données utilisateur a disparu</translation>
        </message>
        <message>
            <source>The game flow %1 cannot start: %2</source>
            <translation>Le déroulement de jeu %1 ne peut pas démarrer : %2</translation>
        </message>
        <message>
            <source>Missing required game file(s)</source>
            <translation>Fichier(s) de jeu requis manquant(s)</translation>
        </message>
        <message>
            <source>The level file %1 cannot be played: %2</source>
            <translation>Le fichier de niveau %1 ne peut pas être joué : %2</translation>
        </message>
        <message>
            <source>it is damaged or cut short (%1)</source>
            <translation>il est endommagé ou tronqué (%1)</translation>
        </message>
        <message>
            <source>EOF unexpectedly reached</source>
            <translation>fin de fichier atteinte de façon inattendue</translation>
        </message>
        <message>
            <source>Decompression failed</source>
            <translation>échec de la décompression</translation>
        </message>
        <message>
            <source>Decompressed size mismatch</source>
            <translation>taille décompressée incorrecte</translation>
        </message>
        <message>
            <source>its extension and its first bytes match no kind of level file that the engine reads</source>
            <translation>son extension et ses premiers octets ne correspondent à aucun type de fichier de niveau que le moteur sait lire</translation>
        </message>
        <message>
            <source>No level files %1 found in the user-data folder; import the game data in the launcher first</source>
            <translation>Aucun fichier de niveau %1 trouvé dans le dossier de données utilisateur ; importez d'abord les données du jeu dans le lanceur</translation>
        </message>
        <message>
            <source>No level files %1 found in %2; import the game data in the launcher first</source>
            <translation>Aucun fichier de niveau %1 trouvé dans %2 ; importez d'abord les données du jeu dans le lanceur</translation>
        </message>
        <message>
            <source>its script %1 cannot be read: %2</source>
            <translation>son script %1 ne peut pas être lu : %2</translation>
        </message>
        <message>
            <source>its script %1 cannot be read (%2)</source>
            <translation>son script %1 ne peut pas être lu (%2)</translation>
        </message>
        <message>
            <source>its script %1 failed (%2)</source>
            <translation>son script %1 a échoué (%2)</translation>
        </message>
        <message>
            <source>its script %1 failed</source>
            <translation>son script %1 a échoué</translation>
        </message>
        <message>
            <source>required file not found</source>
            <translation>fichier requis introuvable</translation>
        </message>
    </context>
</TS>
