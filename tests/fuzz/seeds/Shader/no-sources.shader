param float a
param unknown b = 1
param  
