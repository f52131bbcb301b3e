s = 0
for i in range(1, 15000001):
    if i % 3 == 0:
        s = s + 3
    elif i % 5 == 0:
        s = s + 5
    else:
        s = s + 1
print(s)
