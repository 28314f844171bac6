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
            <source>Download Failed</source>
            <translation>Échec du téléchargement</translation>
        </message>
        <message>
            <source>The download failed with an error: %1</source>
            <translation>Le téléchargement a échoué avec une erreur : %1</translation>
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
</TS>
