@echo off
rem Runs ouo-restore.exe from the folder of this file, whatever the working folder (started
rem "as administrator", it is System32), then keeps the window open until a key is pressed.
"%~dp0ouo-restore.exe"
set status=%errorlevel%
pause
exit /b %status%
