@echo off
rem Runs ouo-patch.exe from the folder of this file, whatever the working folder (started
rem "as administrator", it is System32), then keeps the window open until a key is pressed.
"%~dp0ouo-patch.exe"
set status=%errorlevel%
pause
exit /b %status%
